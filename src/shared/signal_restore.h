#pragma once
// What a signal that ends a program undoes first.
//
// The signals: the window was closed (SIGHUP), someone asked the program to
// stop (SIGINT, SIGQUIT, SIGTERM; systemd sends SIGTERM on a stop or when a
// run takes too long). The handler
//   - gives the user's terminal back while a terminal owner has armed it: the
//     bytes that undo the program's display (leave the alternate screen, reset
//     the colours) and the input modes it was told of;
//   - removes every temporary file still held, so that a stopped run leaves
//     no half-written copy of a screen or a log behind;
// and then lets the signal end the program as it would have. A signal that was
// being ignored (under nohup, say) stays ignored.
//
// The handlers are installed while either is wanted: from arm_signal_restore
// until disarm_signal_restore, and while any temporary file is held.

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace tsc {

// Arms the terminal part; `leave_bytes` (at most 255 are kept) go to `output_fd`.
void arm_signal_restore(int output_fd, std::string_view leave_bytes);
// Replaces the bytes the handler writes.
void set_signal_restore_bytes(std::string_view leave_bytes);
// Input modes of `input_fd` that a program changed for a while, to be put back
// by the handler; null forgets them. Also valid while not armed.
void set_signal_restore_modes(int input_fd, const termios* modes);
// Disarms the terminal part; the signals are put back as they were unless a
// temporary file is still held.
void disarm_signal_restore();
// Whether the terminal part is armed.
bool signal_restore_armed();
// Does now what the handler would do for the terminal, short of ending the
// program: the leave bytes written, the input modes put back, the terminal
// part disarmed. For a program that fails in a way nothing else caught.
void restore_terminal_now();

// Holds file `name` (a path from directory `dirfd`, which must
// stay open meanwhile) for removal should a signal end the program. Returns a
// handle for let_go_on_signal, or -1 when too many are held already (such a
// file is left to the stale-file sweep of a later run).
int remove_on_signal(int dirfd, std::string_view name);
// The file is no longer to be removed (it was renamed into place, or removed).
void let_go_on_signal(int handle);

// Holds the handled signals off while it lives, so that a step such as "rename
// the temporary file into place and let it go" is never cut in two.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tsc
