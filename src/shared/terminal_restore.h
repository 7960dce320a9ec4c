#pragma once
// The user's terminal given back on every way out of a program.
//
// A signal: the window was closed (SIGHUP), someone asked the program to stop
// (SIGINT, SIGQUIT, SIGTERM). While armed, the handler writes the bytes that
// undo the program's display (leave the alternate screen, reset the colours),
// puts back the input modes it was told of, and then lets the signal end the
// program as it would have. A signal that was being ignored (under nohup, say)
// stays ignored.
//
// The keyboard's modes changed for a while: put back when the change goes out
// of scope, and handed to the signal restore meanwhile.
//
// A failure nothing else caught (memory running out, a fault of the program's
// own): the last resort gives the terminal back first, then names the failure,
// instead of an abort that leaves the terminal raw or on the alternate screen.

#include <termios.h>

#include <functional>
#include <string_view>

namespace tsc {

// Installs the handlers; `leave_bytes` (at most 255 are kept) go to `output_fd`.
void arm_signal_restore(int output_fd, std::string_view leave_bytes);
// Replaces the bytes the handler writes.
void set_signal_restore_bytes(std::string_view leave_bytes);
// Input modes of `input_fd` that a program changed for a while, to be put back
// by the handler; null forgets them. Also valid while not armed.
void set_signal_restore_modes(int input_fd, const termios* modes);
// Puts the signals back as they were before arm_signal_restore.
void disarm_signal_restore();
// Whether the handlers are installed.
bool signal_restore_armed();
// Does now what the handler would do for a signal, short of ending the
// program: the leave bytes written, the input modes put back, the handlers
// removed. For a program that fails in a way nothing else caught.
void restore_terminal_now();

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
