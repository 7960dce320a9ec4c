#pragma once
// The keyboard's terminal modes changed for a while and put back when the
// change goes out of scope, on every path out, including a signal that ends the
// program meanwhile: the guard hands the modes it found to the signal restore,
// and arms it when nothing else has.

#include <termios.h>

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

}  // namespace tsc
