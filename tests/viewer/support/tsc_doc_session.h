#pragma once
// Driving the real tsc-doc in tmux. It opens on the section menu, because the
// manual built into it has sections: tests of the pager leave the menu with
// Esc, which keeps the first line of the manual at the top. Output to a file
// goes on while the keys are taken, so tests wait for the file's content.

#include <chrono>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/tmux.h"

namespace tsc::test {

inline const std::string kMenuHint = "Use arrow keys or type letters: ";

// Waits for the menu, leaves it, and waits for the pager on line 1.
inline bool leave_start_menu(TmuxSession& t) {
  if (!t.wait_for_text(kMenuHint)) return false;
  t.send_keys({"Escape"});
  return t.wait_for_text(" Line:     1");
}

// Waits until the file holds `expected`; gives what it holds at the end.
inline std::string wait_for_file(const std::string& path, const std::string& expected) {
  std::string held;
  for (int i = 0; i < 100; ++i) {
    held = read_file(path);
    if (held == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return held;
}

}  // namespace tsc::test
