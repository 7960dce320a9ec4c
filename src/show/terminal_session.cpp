#include "show/terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "shared/console.h"
#include "shared/pc_colour.h"

namespace tsc::show {
namespace {

// What a signal handler needs to put the terminal back; plain data so the
// handler touches nothing else.
volatile sig_atomic_t g_reset_colours = 0;
termios g_keyboard_mode;
volatile sig_atomic_t g_keyboard_saved = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[4];

void restore_and_reraise(int sig) {
  if (g_keyboard_saved) tcsetattr(STDIN_FILENO, TCSANOW, &g_keyboard_mode);
  if (g_reset_colours) {
    const char* reset = sgr_reset();
    ssize_t written = ::write(STDOUT_FILENO, reset, std::strlen(reset));
    (void)written;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

TerminalSession::TerminalSession(bool colour) : colour_(colour), out_(STDOUT_FILENO, false, false) {
  g_reset_colours = colour ? 1 : 0;
  // The key wait changes the keyboard mode; a signal during it must not leave
  // the terminal without echo.
  if (tcgetattr(STDIN_FILENO, &g_keyboard_mode) == 0) g_keyboard_saved = 1;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = restore_and_reraise;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &sa, &g_previous[i]);
}

TerminalSession::~TerminalSession() {
  if (colour_) write(sgr_reset());
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  g_reset_colours = 0;
  g_keyboard_saved = 0;
}

void TerminalSession::write(std::string_view bytes) {
  out_.write(bytes);
}

void TerminalSession::wait_for_key() {
  // The line console's key wait: a short pause, the keyboard buffer emptied,
  // one key.
  out_.wait_for_key();
}

}  // namespace tsc::show
