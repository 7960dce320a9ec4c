#pragma once
// tsc-doc in tmux opens on the section menu, because the manual built into it
// has sections. Tests of the pager leave the menu with Esc, which keeps the
// first line of the manual at the top.

#include <string>

#include "support/tmux.h"

namespace tsc::test {

inline const std::string kMenuHint = "Use arrow keys or type letters: ";

// Waits for the menu, leaves it, and waits for the pager on line 1.
inline bool leave_start_menu(TmuxSession& t) {
  if (!t.wait_for_text(kMenuHint)) return false;
  t.send_keys({"Escape"});
  return t.wait_for_text(" Line:     1");
}

}  // namespace tsc::test
