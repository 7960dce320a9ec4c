#pragma once
// The sysop's terminal while a display file is shown on it: the only place that
// writes to standard output and reads keys. Colours are put back when the show
// ends, also after Ctrl-C or a hang-up, and the keyboard mode is restored.

#include <string_view>

#include "shared/console.h"

namespace tsc::show {

class TerminalSession {
 public:
  // `colour`: colours are in use, so they are reset at the end.
  explicit TerminalSession(bool colour);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Writes to standard output; after a failed write nothing more is written.
  void write(std::string_view bytes);
  // The errno of the first failed write, or 0.
  int error() const { return error_; }
  // Waits for one key on standard input (a terminal).
  void wait_for_key();

 private:
  bool colour_;
  int error_ = 0;
  // Its key wait; nothing is written through it.
  Console keys_;
};

}  // namespace tsc::show
