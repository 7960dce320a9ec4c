#pragma once
// The user's terminal given back on every way out of a program.
//
// A signal: the handler of shared/signal_restore.h writes the bytes that undo
// the program's display and puts back the input modes it was told of.
//
// Keyboard modes changed for a while (keys one at a time, no echo): put back
// when the change goes out of scope, and known to the signal handler
// meanwhile, so that a signal puts them back too.
//
// A failure nothing else caught (memory running out, a fault of the program's
// own): the last resort gives the terminal back first, then names the failure,
// instead of an abort that leaves the terminal raw or on the alternate screen.

#include <termios.h>

#include <functional>
#include <string_view>

#include "shared/signal_restore.h"

namespace tsc {

// One key at a time, unseen: no line editing, no echo, each byte as it comes.
void key_at_a_time(termios& modes);
// The terminal's own line editing with echo, for typing a line.
void line_with_echo(termios& modes);

class TerminalModes {
 public:
  // Saves the modes of `fd` and applies `change` to them (null: saves only,
  // for a caller that changes them by other means). Nothing happens when `fd`
  // is no terminal; nothing is set when the change leaves the modes as they are.
  TerminalModes(int fd, void (*change)(termios&));
  // Puts back the saved modes.
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // Whether modes were saved and will be put back.
  bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
  bool armed_here_ = false;
};

// The exit status after a failure nothing else caught (EX_SOFTWARE of sysexits).
inline constexpr int kInternalFailureStatus = 70;

// Runs the body and returns its status. An exception that escapes it has
// unwound the body (so its terminal owners have put back what they changed);
// whatever the signal restore still holds is then put back too, one line
// "PROGRAM: internal failure: WHAT" goes to standard error, and the status is
// kInternalFailureStatus.
int run_with_last_resort(std::string_view program, const std::function<int()>& body);

}  // namespace tsc
