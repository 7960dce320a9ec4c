#include "shared/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

namespace tsc {
namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Only what a signal handler may touch: plain data set up before it is used.
volatile std::sig_atomic_t g_armed = 0;
int g_output_fd = -1;
char g_leave[256];
volatile std::size_t g_leave_length = 0;
volatile std::sig_atomic_t g_modes_set = 0;
int g_input_fd = -1;
termios g_modes{};
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};

void restore_and_reraise(int sig) {
  if (g_armed) {
    g_armed = 0;
    // A write to a terminal that has gone away fails; there is nothing to do then.
    ssize_t written = ::write(g_output_fd, g_leave, g_leave_length);
    (void)written;
    if (g_modes_set) ::tcsetattr(g_input_fd, TCSANOW, &g_modes);
  }
  // End the way the signal would have ended the program.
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

void arm_signal_restore(int output_fd, std::string_view leave_bytes) {
  disarm_signal_restore();
  g_output_fd = output_fd;
  set_signal_restore_bytes(leave_bytes);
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

void set_signal_restore_bytes(std::string_view leave_bytes) {
  // The handler reads the length last set: none while the bytes change.
  g_leave_length = 0;
  const std::size_t n =
      leave_bytes.size() < sizeof g_leave ? leave_bytes.size() : sizeof g_leave - 1;
  std::memcpy(g_leave, leave_bytes.data(), n);
  g_leave_length = n;
}

void set_signal_restore_modes(int input_fd, const termios* modes) {
  g_modes_set = 0;
  if (modes == nullptr) return;
  g_input_fd = input_fd;
  g_modes = *modes;
  g_modes_set = 1;
}

void disarm_signal_restore() {
  g_armed = 0;
  for (int i = 0; i < kSignalCount; ++i) {
    if (g_installed[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

void restore_terminal_now() {
  if (g_armed) {
    ssize_t written = ::write(g_output_fd, g_leave, g_leave_length);
    (void)written;
  }
  if (g_modes_set) ::tcsetattr(g_input_fd, TCSANOW, &g_modes);
  g_modes_set = 0;
  disarm_signal_restore();
}

bool signal_restore_armed() {
  return g_armed != 0;
}

void key_at_a_time(termios& modes) {
  modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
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
