#include "fault_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tsc::test {
namespace {

// In the child: puts `kind` on descriptor `fd`.
void set_up(int fd, Stream kind, const std::string& file, int broken_pipe_end) {
  switch (kind) {
    case Stream::Closed:
      close(fd);
      return;
    case Stream::BrokenPipe:
      dup2(broken_pipe_end, fd);
      return;
    case Stream::FullDevice: {
      int full = open("/dev/full", O_WRONLY);
      dup2(full, fd);
      if (full != fd) close(full);
      return;
    }
    case Stream::File: {
      int f = open(file.empty() ? "/dev/null" : file.c_str(),
                   fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(f, fd);
      if (f != fd) close(f);
      return;
    }
  }
}

}  // namespace

int run_with_streams(const FaultRun& run, long* max_rss_kb) {
  // A pipe whose reading end is closed before the program starts: every write
  // to it fails with EPIPE (and raises SIGPIPE).
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  close(ends[0]);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(run.cwd.c_str()) != 0) _exit(126);
    set_up(0, run.in, run.input_file, ends[1]);
    set_up(1, run.out, "", ends[1]);
    set_up(2, run.err, run.error_file, ends[1]);
    signal(SIGPIPE, SIG_DFL);
    if (run.file_size_limit >= 0) {
      // A write past the limit fails (EFBIG) instead of ending the program.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(run.file_size_limit),
                   static_cast<rlim_t>(run.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (run.as_nobody && getuid() == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(run.program.c_str()));
    for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(run.program.c_str(), argv.data());
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (max_rss_kb != nullptr) *max_rss_kb = usage.ru_maxrss;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace tsc::test
