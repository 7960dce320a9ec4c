#include "viewer/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "viewer/output_owner.h"
#include "viewer/send_to_file.h"

extern char** environ;

namespace tsc::viewer {

namespace {

constexpr std::uint8_t kReady = kPrinterNotBusy | kPrinterSelected;
constexpr std::uint8_t kCannotOpen = kPrinterIoError;

FileDescriptor open_for_appending(const std::string& path) {
  return open_without_waiting(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
}

bool is_character_device(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

std::string printer_from_environment() {
  if (printer_choice_from_environment() == PrinterChoice::default_device) {
    return std::string(kDefaultPrinter);
  }
  return std::getenv("TSC_PRINTER");
}

PrinterChoice printer_choice_from_environment() {
  const char* value = std::getenv("TSC_PRINTER");
  if (value == nullptr || *value == '\0') return PrinterChoice::default_device;
  return PrinterChoice::named;
}

std::uint8_t bios_status_from_port(int port_status) {
  return static_cast<std::uint8_t>((port_status & 0xF8) ^ (LP_PACK | LP_PERRORP));
}

PrinterDevice::PrinterDevice(std::string target, PrinterChoice choice)
    : target_(std::move(target)), choice_(choice) {}

PrinterDevice::~PrinterDevice() {
  if (command_ > 0) finish_command();
}

std::uint8_t PrinterDevice::status() {
  if (is_pipe()) {
    const std::string_view command = std::string_view(target_).substr(1);
    return !blank(command) && ::access("/bin/sh", X_OK) == 0 ? kReady : kCannotOpen;
  }
  std::uint8_t status = kCannotOpen;
  as_output_owner(target_, [&] { status = path_status(); });
  return status;
}

std::uint8_t PrinterDevice::path_status() {
  if (is_character_device(target_)) return device_status();
  // A missing default device is no printer: creating it would make a plain
  // file where the port should be.
  if (choice_ == PrinterChoice::default_device) return kCannotOpen;
  if (!open_for_appending(target_).is_open()) return kCannotOpen;
  return kReady;
}

std::uint8_t PrinterDevice::device_status() {
  if (!fd_.is_open()) {
    fd_ = open_without_waiting(target_, O_WRONLY);
    if (!fd_.is_open()) return kCannotOpen;
    device_ = true;
  }
  int port = 0;
  // A character device that is not a parallel port (a serial line, /dev/null)
  // has no status to give: being open is all it can say.
  if (::ioctl(fd_.get(), LPGETSTATUS, &port) != 0) return kReady;
  return bios_status_from_port(port);
}

bool PrinterDevice::begin_run() {
  if (is_pipe()) return start_command();
  if (device_ && fd_.is_open()) return true;
  bool begun = false;
  as_output_owner(target_, [&] {
    if (is_character_device(target_)) {
      begun = device_status() != kCannotOpen;
    } else if (choice_ == PrinterChoice::named) {
      fd_ = open_for_appending(target_);
      begun = fd_.is_open();
    }
  });
  return begun;
}

bool PrinterDevice::send(std::string_view bytes) {
  if (!fd_.is_open()) return false;
  if (fd_.write_all(bytes) == 0) return true;
  // A device that failed is opened afresh for the next run: it may have been
  // switched off and on, or plugged in again.
  if (device_) {
    fd_.close();
    device_ = false;
  }
  return false;
}

bool PrinterDevice::end_run() {
  if (is_pipe()) return finish_command();
  if (!fd_.is_open()) return false;
  if (device_) return true;
  return fd_.close() == 0;
}

bool PrinterDevice::start_command() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  FileDescriptor read_end(ends[0]);
  FileDescriptor write_end(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, read_end.get(), STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const std::string command = target_.substr(1);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  command_ = pid;
  fd_ = std::move(write_end);
  // A command that ends before it has read everything must not take the viewer
  // down with it: the write fails with EPIPE instead.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &saved_sigpipe_);
  return true;
}

bool PrinterDevice::finish_command() {
  fd_.close();
  if (command_ <= 0) return false;
  int wait_status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(command_, &wait_status, 0);
  } while (waited < 0 && errno == EINTR);
  command_ = -1;
  ::sigaction(SIGPIPE, &saved_sigpipe_, nullptr);
  return waited > 0 && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

}  // namespace tsc::viewer
