#pragma once
// Driving the real tsc-doc in tmux. It opens on the section menu, because the
// manual built into it has sections: tests of the pager leave the menu with
// Esc, which keeps the first line of the manual at the top. Output to a file
// goes on while the keys are taken, so tests wait for the file's content.

#include <string>

#include "support/temp_dir.h"
#include "support/tmux.h"
#include "support/wait_until.h"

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
  wait_until(10, [&] {
    held = read_file(path);
    return held == expected;
  });
  return held;
}

}  // namespace tsc::test
