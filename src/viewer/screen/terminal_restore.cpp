#include "viewer/screen/terminal_restore.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace tsc::viewer {

namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Only what a signal handler may touch: plain data set up before it is armed.
int g_settings_fd = -1;
int g_output_fd = -1;
termios g_saved{};
char g_leave[256];
volatile std::size_t g_leave_length = 0;
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
volatile std::sig_atomic_t g_armed = 0;

void restore_and_reraise(int sig) {
  if (g_armed) {
    g_armed = 0;
    // A write to a terminal that has gone away fails; there is nothing to do then.
    ssize_t written = ::write(g_output_fd, g_leave, g_leave_length);
    (void)written;
    ::tcsetattr(g_settings_fd, TCSANOW, &g_saved);
  }
  // End the way the signal would have ended the program without the viewer.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(sig);
}

}  // namespace

void arm_terminal_restore(int settings_fd, int output_fd, const termios& saved) {
  disarm_terminal_restore();
  g_settings_fd = settings_fd;
  g_output_fd = output_fd;
  g_saved = saved;
  g_leave_length = 0;
  g_armed = 1;
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    ::sigaction(kSignals[i], nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = restore_and_reraise;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) sigaddset(&sa.sa_mask, s);
    ::sigaction(kSignals[i], &sa, &g_previous[i]);
    g_installed[i] = true;
  }
}

void set_terminal_leave_sequence(std::string_view sequence) {
  // The handler reads the length last set: none while the bytes change.
  g_leave_length = 0;
  const std::size_t n = sequence.size() < sizeof g_leave ? sequence.size() : sizeof g_leave - 1;
  std::memcpy(g_leave, sequence.data(), n);
  g_leave_length = n;
}

void disarm_terminal_restore() {
  g_armed = 0;
  for (int i = 0; i < kSignalCount; ++i) {
    if (g_installed[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

std::string strip_padding(std::string_view capability) {
  std::string out;
  std::size_t i = 0;
  while (i < capability.size()) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      const std::size_t close = capability.find('>', i + 2);
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
    }
    out += capability[i];
    ++i;
  }
  return out;
}

}  // namespace tsc::viewer
