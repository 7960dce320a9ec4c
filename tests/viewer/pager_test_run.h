#pragma once
// One run of the viewer for the tests of the pager, the menu and the search:
// a store, the in-memory screen, keys from a script and the context that ties
// them together, with the screen started as the program starts it.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "viewer/pager.h"
#include "viewer/program.h"
#include "viewer/support/scripted_platform.h"
#include "viewer/viewer_context.h"

namespace tsc::viewer::test {

struct ViewerRun {
  ViewerRun(ManualStore& store, std::vector<Key> keys, bool colour = true)
      : platform(std::move(keys), colour),
        v{.screen = screen, .platform = platform, .store = store, .search = {}, .file_name = {}} {}

  // The screen set up as at program start, without drawing anything yet.
  void start_screen(std::span<const std::string> arguments = {}) {
    ASSERT_TRUE(start_viewer(v, arguments));
  }
  // Started, with the first screen shown (the menu first when there is one).
  void start(std::span<const std::string> arguments = {}) {
    start_screen(arguments);
    show_first_screen(v);
  }

  ScreenState screen;
  ScriptedPlatform platform;
  ViewerContext v;
};

}  // namespace tsc::viewer::test
