#pragma once
// Gives the user's terminal back when a program is ended by a signal: the
// window was closed (SIGHUP), someone asked it to stop (SIGINT, SIGQUIT,
// SIGTERM). While armed, the handler writes the bytes that undo the program's
// display (leave the alternate screen, reset the colours), puts back the input
// modes it was told of, and then lets the signal end the program as it would
// have. A signal that was being ignored (under nohup, say) stays ignored.

#include <termios.h>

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

}  // namespace tsc
