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
//
// Job control stops the program (SIGTSTP), for a terminal owner that asks for
// it: the terminal is given back the same way for the shell, and the program,
// once continued, takes it again itself.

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
// Job control, for a terminal owner that takes the terminal again when it is
// continued (SIGCONT): a stop (SIGTSTP from the shell, or kill) first gives the
// terminal back as a signal that ends the program does, then stops the program
// as the signal would have. While the program is stopped the terminal is the
// shell's: the leave bytes and the input modes are forgotten, so that a signal
// that ends the program meanwhile sends nothing, until the owner sets them
// anew. In the background, where the shell has the terminal, nothing is
// given back. A stop that was being ignored stays ignored. Where the stop
// cannot be carried out (an orphaned process group), the program is sent
// SIGCONT at once, as if continued. Needs
// arm_signal_restore first.
void arm_stop_restore();
// Disarms the terminal part and the stop handling; the signals are put back
// as they were unless a temporary file is still held.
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

// What SignalsHeld holds off: the handled signals that end the program, or
// only stops, for output that must reach the terminal whole (a stop asked
// meanwhile gives the terminal back after it, never inside a sequence).
enum class Held { ending, stops };

// Holds the handled signals off while it lives, so that a step such as "rename
// the temporary file into place and let it go" is never cut in two.
class SignalsHeld {
 public:
  explicit SignalsHeld(Held which = Held::ending);
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tsc
