#include "show/terminal_session.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

#include "shared/console.h"
#include "shared/pc_colour.h"
#include "shared/signal_restore.h"
#include "shared/terminal_modes.h"
#include "shared/write_all.h"

namespace tsc::show {

TerminalSession::TerminalSession(bool colour)
    : colour_(colour), keys_(STDOUT_FILENO, false, false) {
  // The colours are reset if a signal ends the show; the key wait puts back
  // the keyboard mode it changes on its own.
  arm_signal_restore(STDOUT_FILENO, colour ? sgr_reset() : "");
}

TerminalSession::~TerminalSession() {
  if (colour_) write(sgr_reset());
  disarm_signal_restore();
}

void TerminalSession::write(std::string_view bytes) {
  // The bytes are already the terminal's: written raw.
  if (error_ == 0) error_ = write_all(STDOUT_FILENO, bytes);
}

void TerminalSession::wait_for_key() {
  if (std::getenv("TSC_SHOW_TEST_FAILURE") != nullptr) {
    // The test seam: a failure nothing catches, while the keyboard is in its
    // key-at-a-time mode, to show the terminal still comes back.
    TerminalModes keys(STDIN_FILENO, key_at_a_time);
    throw std::bad_alloc();
  }
  // The line console's key wait: a short pause, the keyboard buffer emptied,
  // one key.
  keys_.wait_for_key();
}

}  // namespace tsc::show
