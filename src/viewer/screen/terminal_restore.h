#pragma once
// Gives the reader's terminal back when the viewer is ended by a signal: the
// window was closed (SIGHUP), someone asked it to stop (SIGTERM, SIGINT,
// SIGQUIT). The handler writes the sequences that leave full-screen mode, puts
// the line settings back as they were found, and then lets the signal end the
// program as it would have without the viewer.

#include <string>
#include <string_view>

struct termios;

namespace tsc::viewer {

// Installs the handlers, to write the leave sequence to `output_fd` and put
// back the settings `saved` of the terminal on `settings_fd`. Done before the
// terminal library starts, so that it leaves these signals alone. A signal that
// was being ignored (under nohup, say) stays ignored.
void arm_terminal_restore(int settings_fd, int output_fd, const termios& saved);
// What the terminal needs to leave full-screen mode, written before the
// settings are put back (at most 255 bytes are kept).
void set_terminal_leave_sequence(std::string_view sequence);
// Puts the signals back as they were before arm_terminal_restore.
void disarm_terminal_restore();

// A terminal description's string without its padding delays ("$<5>"), which
// only the library's own output routine knows how to send.
std::string strip_padding(std::string_view capability);

}  // namespace tsc::viewer
