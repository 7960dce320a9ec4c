#pragma once
// What the tests of printing and file output drive: a manual built from a small
// source, the in-memory screen as the pager leaves it, a key script and the
// viewer context over them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "viewer/fixtures/fixture_store.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/status_lines.h"
#include "viewer/screen/text_rows.h"
#include "viewer/support/grid_text.h"
#include "viewer/support/scripted_platform.h"
#include "viewer/viewer_context.h"

namespace tsc::viewer::test {

// The scripted keys, also keeping the screen as it stood at every test for a
// waiting key: what the reader sees while lines are being printed or saved.
// With typing_ahead off, no key is waiting between lines: the reader only
// answers the questions.
struct OutputPlatform : ScriptedPlatform {
  bool key_waiting(const CellGrid& grid) override {
    polled.push_back(grid);
    return typing_ahead && ScriptedPlatform::key_waiting(grid);
  }
  std::vector<CellGrid> polled;
  bool typing_ahead = true;
};

struct OutputBench {
  explicit OutputBench(std::string_view source, std::uint16_t top_line = 1) : manual(source) {
    ctx.top_line = top_line;
    screen.prompt_attr = 0x1F;
    screen.current_attr = screen.normal_attr;
    cursor_off(screen);
    redraw_status_lines(screen, manual.store(), top_line);
    redraw_text_area(screen, manual.store(), top_line);
  }

  tsc::test::FixtureStore manual;
  ScreenState screen;
  OutputPlatform platform;
  ViewerContext ctx{.screen = screen,
                    .platform = platform,
                    .store = manual.store(),
                    .search = {},
                    .file_name = {}};
};

// How many of the screens shown while waiting hold `text` on row 25.
inline int screens_with_row25(const ScriptedPlatform& p, std::string_view text) {
  int count = 0;
  for (const CellGrid& g : p.shown) {
    if (row_text(g, 25).find(text) != std::string::npos) ++count;
  }
  return count;
}

}  // namespace tsc::viewer::test
