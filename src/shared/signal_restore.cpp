#include "shared/signal_restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "shared/file_descriptor.h"

namespace tsc {
namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// A run holds a few temporary files at a time (the screen's, the JSON file's,
// a batch file's); more than this is no run of these programs.
constexpr int kHeldFiles = 16;
constexpr std::size_t kNameBytes = 4096;

// Only what a signal handler may touch: plain data set up before it is used.
volatile std::sig_atomic_t g_armed = 0;
int g_output_fd = -1;
char g_leave[256];
volatile std::size_t g_leave_length = 0;
volatile std::sig_atomic_t g_modes_set = 0;
int g_input_fd = -1;
termios g_modes{};

struct HeldFile {
  volatile std::sig_atomic_t held = 0;  // set last, once dirfd and name are in place
  int dirfd = -1;
  char name[kNameBytes] = {};
};
HeldFile g_held[kHeldFiles];
int g_held_count = 0;

struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
bool g_any_installed = false;
struct sigaction g_previous_stop;
bool g_stop_installed = false;

void remove_held_files() {
  for (HeldFile& file : g_held) {
    if (file.held) uninterrupted([&] { return ::unlinkat(file.dirfd, file.name, 0); });
  }
}

void give_back_terminal() {
  // A write to a terminal that has gone away fails; there is nothing to do then.
  ssize_t written = ::write(g_output_fd, g_leave, g_leave_length);
  (void)written;
  if (g_modes_set) ::tcsetattr(g_input_fd, TCSANOW, &g_modes);
}

// The signal's own action, as if the program had no handler for it; returns
// when that action lets the program go on (a stop, once continued). `before`
// gets the handler that was in place.
void default_action(int sig, struct sigaction* before) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, before);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(sig);
}

void restore_and_reraise(int sig) {
  remove_held_files();
  if (g_armed) {
    g_armed = 0;
    give_back_terminal();
  }
  default_action(sig, nullptr);
}

// Whether the terminal is the program's to give back: not when the program
// was put in the background, where the shell has it. An output that is no
// one's controlling terminal is given back as well.
bool holds_terminal() {
  const pid_t foreground = ::tcgetpgrp(g_output_fd);
  return foreground < 0 || foreground == ::getpgrp();
}

void give_back_and_stop(int sig) {
  const int saved_errno = errno;
  if (g_armed && holds_terminal()) give_back_terminal();
  // The shell has the terminal now; until the program takes it again, a
  // signal that ends it has nothing to put back.
  g_leave_length = 0;
  g_modes_set = 0;
  struct sigaction mine {};
  default_action(sig, &mine);
  // Continued: ready for the next stop.
  ::sigaction(sig, &mine, nullptr);
  // In an orphaned process group the kernel drops the stop and no SIGCONT
  // comes, so the owner is told to take the terminal again all the same;
  // after a real stop this is a second SIGCONT, which changes nothing.
  ::raise(SIGCONT);
  errno = saved_errno;
}

void install_handlers() {
  if (g_any_installed) return;
  g_any_installed = true;
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    ::sigaction(kSignals[i], nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = restore_and_reraise;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) sigaddset(&sa.sa_mask, s);
    // A stop waits until the terminal has been given back.
    sigaddset(&sa.sa_mask, SIGTSTP);
    ::sigaction(kSignals[i], &sa, &g_previous[i]);
    g_installed[i] = true;
  }
}

// The signals go back to what they were once nothing needs the handler.
void uninstall_when_unneeded() {
  if (g_armed || g_held_count > 0 || !g_any_installed) return;
  for (int i = 0; i < kSignalCount; ++i) {
    if (g_installed[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
  g_any_installed = false;
}

}  // namespace

void arm_signal_restore(int output_fd, std::string_view leave_bytes) {
  g_armed = 0;
  g_output_fd = output_fd;
  set_signal_restore_bytes(leave_bytes);
  install_handlers();
  g_armed = 1;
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

void arm_stop_restore() {
  if (g_stop_installed) return;
  struct sigaction current {};
  ::sigaction(SIGTSTP, nullptr, &current);
  if (current.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = give_back_and_stop;
  sigemptyset(&sa.sa_mask);
  // Not while a signal that ends the program is giving the terminal back.
  for (int s : kSignals) sigaddset(&sa.sa_mask, s);
  ::sigaction(SIGTSTP, &sa, &g_previous_stop);
  g_stop_installed = true;
}

void disarm_signal_restore() {
  g_armed = 0;
  if (g_stop_installed) ::sigaction(SIGTSTP, &g_previous_stop, nullptr);
  g_stop_installed = false;
  uninstall_when_unneeded();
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

int remove_on_signal(int dirfd, std::string_view name) {
  if (name.empty() || name.size() >= kNameBytes) return -1;
  for (int i = 0; i < kHeldFiles; ++i) {
    HeldFile& file = g_held[i];
    if (file.held) continue;
    file.dirfd = dirfd;
    std::memcpy(file.name, name.data(), name.size());
    file.name[name.size()] = '\0';
    ++g_held_count;
    install_handlers();
    file.held = 1;
    return i;
  }
  return -1;
}

void let_go_on_signal(int handle) {
  if (handle < 0 || handle >= kHeldFiles || !g_held[handle].held) return;
  g_held[handle].held = 0;
  --g_held_count;
  uninstall_when_unneeded();
}

SignalsHeld::SignalsHeld(Held which) {
  sigset_t block;
  sigemptyset(&block);
  if (which == Held::stops) {
    sigaddset(&block, SIGTSTP);
  } else {
    for (int s : kSignals) sigaddset(&block, s);
  }
  ::sigprocmask(SIG_BLOCK, &block, &previous_);
}

SignalsHeld::~SignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace tsc
