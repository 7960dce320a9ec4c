/*
 * Terminal modes are changed for the life of one object, and an exception that escapes a program's
 * body becomes an exit status. The constructor and destructor mirror each other around the signal
 * restore's shared state. The wrapper falls back on that same state once unwinding has ended.
 */
#include "shared/terminal_restore.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

namespace tsc {

void key_at_a_time(termios& modes) {
  modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // A read blocks until one byte has come and never times out.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
}

void line_with_echo(termios& modes) {
  modes.c_lflag |= ICANON | ECHO;
}

TerminalModes::TerminalModes(int fd, void (*change)(termios&)) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0) return;
  termios wanted = saved_;
  if (change != nullptr) {
    change(wanted);
    if (std::memcmp(&wanted, &saved_, sizeof wanted) == 0) return;
  }
  // The handler must know the modes before they change: Ctrl-C may come at once.
  if (!signal_restore_armed()) {
    arm_signal_restore(STDOUT_FILENO, "");
    armed_here_ = true;
  }
  set_signal_restore_modes(fd_, &saved_);
  active_ = true;
  if (change != nullptr) tcsetattr(fd_, TCSANOW, &wanted);
}

TerminalModes::~TerminalModes() {
  if (!active_) return;
  // The modes go back before the handler forgets them, so a signal between the two calls still
  // finds them.
  tcsetattr(fd_, TCSANOW, &saved_);
  set_signal_restore_modes(fd_, nullptr);
  if (armed_here_) disarm_signal_restore();
}

int run_with_last_resort(std::string_view program, const std::function<int()>& body) {
  // Copied while the exception lives; no allocation, as memory may be short.
  char what[256] = "unknown failure";
  try {
    return body();
  } catch (const std::exception& e) {
    std::snprintf(what, sizeof what, "%s", e.what());
  } catch (...) {
  }
  restore_terminal_now();
  std::fprintf(stderr, "%.*s: internal failure: %s\n", static_cast<int>(program.size()),
               program.data(), what);
  return kInternalFailureStatus;
}

}  // namespace tsc
