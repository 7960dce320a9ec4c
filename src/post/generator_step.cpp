#include "post/generator_step.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "generator/generator_run.h"
#include "post/step_failure.h"
#include "shared/console.h"
#include "shared/dos_name.h"
#include "shared/run_time_stop.h"

namespace tsc::post {
namespace {

constexpr const char* kStep = "run the generator";

// Standard input on /dev/null while the generator runs: after a stop it waits
// for a key when someone sits at a terminal, and a run from a service must
// never wait.
class NoKeyboard {
 public:
  NoKeyboard() {
    saved_ = dup(STDIN_FILENO);
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      ::close(null);
    }
  }
  ~NoKeyboard() {
    if (saved_ < 0) return;
    dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  NoKeyboard(const NoKeyboard&) = delete;
  NoKeyboard& operator=(const NoKeyboard&) = delete;

 private:
  int saved_ = -1;
};

// What the generator wrote on its console: its last line is the stop.
std::string console_text(int fd) {
  std::string text;
  if (lseek(fd, 0, SEEK_SET) != 0) return text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

// The failure text of the stop message "<text> in module ...".
std::string stop_text(const std::string& console) {
  std::string last;
  std::size_t start = 0;
  while (start < console.size()) {
    std::size_t end = console.find('\n', start);
    if (end == std::string::npos) end = console.size();
    if (end > start) last = console.substr(start, end - start);
    start = end + 1;
  }
  std::size_t in = last.find(" in module ");
  return in == std::string::npos ? last : last.substr(0, in);
}

// The configuration is opened after the log and the display file; when it is
// missing the stop says only "File not found", so it is looked for first.
void check_configuration(const std::string& program_dir) {
  const std::string path = program_dir + "/" + resolve_dos_name("BBSTSC.CFG");
  if (access(path.c_str(), R_OK) != 0) fail_with_errno(kStep, path, errno);
}

}  // namespace

void run_generator_here(const std::string& program_dir) {
  check_configuration(program_dir);
  int fd = memfd_create("tsc-post generator console", MFD_CLOEXEC);
  if (fd < 0) fail_with_errno(kStep, program_dir, errno);
  int status;
  {
    NoKeyboard no_keyboard;
    Console console(fd, false, false);
    status = generator::run_generator(console, generator::local_system_date());
  }
  std::string text = console_text(fd);
  ::close(fd);
  if (status == 0) return;
  std::string reason = stop_text(text);
  if (reason.empty()) reason = "the generator ended with exit status " + std::to_string(status);
  // The stop names no file; these two texts tell which one it was.
  std::string path = program_dir;
  if (reason == kInputPastEnd) path += "/" + resolve_dos_name("BBSTSC.CFG");
  if (reason == "Disk full") path += "/" + resolve_dos_name("CALLERS.BBS");
  throw StepFailure(kStep, path, reason);
}

}  // namespace tsc::post
