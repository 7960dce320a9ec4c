/*
 * Starts a command with fork and execv, polls for its end and keeps the exit status, and on
 * destruction sends SIGTERM to its process group.
 */
#include "post/background.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/wait_until.h"

namespace tsc::post::test {

using tsc::test::wait_until;

Background::Background(const std::vector<std::string>& command, const std::string& cwd,
                       const std::string& out_file, const std::string& err_file) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setpgid(0, 0);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // _exit ends the forked child without running the test program's own exit handlers.
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Parent and child both set the group, so it exists whichever of them runs first.
  setpgid(pid_, pid_);
}

Background::~Background() {
  if (pid_ < 0) return;
  // The negative pid addresses the group, so processes still in it are signalled even when the
  // command itself has ended.
  kill(-pid_, SIGTERM);
  if (status_ < 0) waitpid(pid_, nullptr, 0);
}

int Background::wait(double seconds) {
  if (status_ >= 0) return status_;
  wait_until(seconds, [&] {
    int status;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    // Kept because a child can be reaped only once; death by SIGTERM (15) reads as 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  });
  return status_;
}

bool Background::running() {
  return wait(0) < 0;
}

}  // namespace tsc::post::test
