/*
 * Starts child processes with chosen streams, environment, directory and user, and turns the way
 * they end into one number. Each start goes through launch(), which prepares memory and paths
 * before the fork, and become(), which sets up the child and replaces it with the program. The
 * callers differ in the descriptors they hand over: pipes served by a poll loop, deliberately
 * faulty streams, or files for a command left running. Descriptors are opened close-on-exec, so
 * the program keeps only the three it is given, and the parent closes its own copies once the
 * child exists.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include "support/wait_until.h"

extern char** environ;

namespace tsc::test {
namespace {

// Steady time, so that a change of the system clock does not move a deadline.
double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string name_of(const std::string& setting) {
  return setting.substr(0, setting.find('='));
}

// This process's environment with the settings given in place of its own.
std::vector<std::string> child_environment(const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string name = name_of(*e);
    bool replaced = false;
    // Whole names are compared: a setting "PATH=/x" replaces PATH but leaves a variable such as
    // PATH_EXTRA alone.
    for (const std::string& s : settings) replaced = replaced || name_of(s) == name;
    if (!replaced) env.emplace_back(*e);
  }
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

// An exit status of 3 stays 3; an end by SIGKILL (9) becomes 128 + 9 = 137.
int exit_code_of(int status) {
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Opens a descriptor for the test that the child is given; -1 on failure.
int open_for_child(const std::string& path, int flags) {
  // The mode counts only when the flags include O_CREAT.
  return ::open(path.c_str(), flags | O_CLOEXEC, 0644);
}

// Runs in the child between fork and exec: only calls that are safe there.
[[noreturn]] void become(const Launch& l, char** argv, char** envp) {
  // Moved above the standard ones first, so that a descriptor of the test
  // that is itself 0, 1 or 2 is not overwritten before it is used.
  int moved[3];
  for (int i = 0; i < 3; ++i) {
    // Takes the lowest free descriptor from 10 up, so the copies cannot collide with 0, 1 or 2.
    // One descriptor may serve several streams, as each gets its own copy.
    moved[i] = l.streams[i] < 0 ? -1 : fcntl(l.streams[i], F_DUPFD_CLOEXEC, 10);
  }
  for (int i = 0; i < 3; ++i) {
    if (moved[i] < 0) {
      close(i);
    } else {
      // The duplicate made by dup2 does not carry the close-on-exec flag, so it stays open in the
      // program while the moved copy closes at exec.
      dup2(moved[i], i);
    }
  }
  if (l.own_process_group) setpgid(0, 0);
  // Entered before the change of user, so with the test's own rights. A relative program path is
  // resolved from here on, by execve.
  if (!l.cwd.empty() && chdir(l.cwd.c_str()) != 0) _exit(126);
  // An ignored signal stays ignored across exec, and run_program() makes the test process ignore
  // SIGPIPE; without this reset later children would inherit that.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  if (l.file_size_limit >= 0) {
    // A write past the limit fails (EFBIG) instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(l.file_size_limit), static_cast<rlim_t>(l.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (l.as_nobody && getuid() == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
  }
  execve(l.program.c_str(), argv, envp);
  // Unlike exit(), _exit() runs no exit handlers or static destructors, so a failed child does not
  // flush the test's copied buffers or remove the directory of ProgramCopies.
  _exit(127);
}

void close_all(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

// Whether `uid` has the bit of its class (owner, or anyone else) on the file.
bool has_bit(const struct stat& st, uid_t uid, mode_t owner_bit, mode_t other_bit) {
  // The owner is judged by the owner bit alone. A 0700 directory of root's is thus closed to uid
  // 65534, whose class has no bit set.
  return (st.st_mode & (st.st_uid == uid ? owner_bit : other_bit)) != 0;
}

// Whether `uid` can run the program at `path`: every directory on the way
// searchable by it, the file executable. (Groups are not looked at: a test's
// other user is nobody, in no group of the checkout's.)
bool runnable_by(uid_t uid, const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !has_bit(st, uid, S_IXUSR, S_IXOTH)) return false;
  // Climbs from the program's directory and stops before the root directory, or when a relative
  // path has no parent left.
  for (std::filesystem::path dir = std::filesystem::path(path).parent_path();
       !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
    if (stat(dir.c_str(), &st) != 0 || !has_bit(st, uid, S_IXUSR, S_IXOTH)) return false;
  }
  return true;
}

// Copies of the programs made for another user, in one directory everyone
// may enter, removed when the test process ends.
class ProgramCopies {
 public:
  ~ProgramCopies() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  std::string copy_of(const std::string& program) {
    // Held for the whole call, since it guards the directory's creation as well as the map.
    const std::lock_guard<std::mutex> hold(mutex_);
    auto found = copies_.find(program);
    if (found != copies_.end()) return found->second;
    if (dir_.empty()) {
      char name[] = "/tmp/tsc-programs-XXXXXX";
      if (mkdtemp(name) == nullptr) return program;
      dir_ = name;
      // mkdtemp makes the directory with mode 0700, which the other user could not enter.
      chmod(dir_.c_str(), 0755);
    }
    const std::string copy = dir_ + "/" + std::filesystem::path(program).filename().string();
    std::error_code failed;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing,
                               failed);
    // A failed copy is not remembered, so the next call tries again; the caller gets the original
    // path.
    if (failed) return program;
    chmod(copy.c_str(), 0755);
    return copies_[program] = copy;
  }

 private:
  std::mutex mutex_;
  std::string dir_;
  std::map<std::string, std::string> copies_;
};

}  // namespace

std::string runnable_for(uid_t uid, const std::string& program) {
  if (runnable_by(uid, program)) return program;
  // Made on the first program that needs a copy, and destroyed, with its directory, when the test
  // process exits normally.
  static ProgramCopies copies;
  return copies.copy_of(program);
}

std::string bin_path(const std::string& name) {
  return std::string(TSC_BIN_DIR) + "/" + name;
}

std::string test_bin_path(const std::string& name) {
  return std::string(TSC_TEST_BIN_DIR) + "/" + name;
}

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    std::string candidate = dirs.substr(start, colon - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = colon + 1;
  }
  return "";
}

pid_t launch(const Launch& given) {
  // Everything the child needs is made before the fork, the program where
  // the other user can run it among that.
  Launch l = given;
  // Copying allocates and takes a lock, which is not safe in the child of a threaded process:
  // another thread may have held that lock at the fork.
  if (l.as_nobody && getuid() == 0) l.program = runnable_for(65534, l.program);
  std::vector<std::string> env = child_environment(l.env);
  std::vector<char*> argv;
  // The pointers refer to the strings of `l` and `env`, which must stay unchanged until the fork.
  // The program's argv[0] is the path of the copy when one was made.
  argv.push_back(const_cast<char*>(l.program.c_str()));
  for (const std::string& a : l.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) become(l, argv.data(), envp.data());
  // Set on both sides, so the group exists whichever runs first.
  if (l.own_process_group) setpgid(pid, pid);
  return pid;
}

int wait_for_exit(pid_t pid, long* max_rss_kb) {
  int status = 0;
  rusage usage{};
  // A signal handled by the test can interrupt the wait, which is then taken up again.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (max_rss_kb != nullptr) *max_rss_kb = usage.ru_maxrss;
  return exit_code_of(status);
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options) {
  // In each pair, [0] is the reading end and [1] the writing end. Close-on-exec matters here: a
  // child that kept in_pipe[1] would hold its own standard input open and never see its end.
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  Launch l;
  l.program = program;
  l.args = args;
  l.cwd = options.cwd;
  l.env = options.env;
  l.streams[0] = in_pipe[0];
  l.streams[1] = out_pipe[1];
  l.streams[2] = err_pipe[1];
  const pid_t pid = launch(l);
  // While the parent holds a writing end of the output pipes, its reads would never report end of
  // file and the loop below would last until the timeout.
  close_all({in_pipe[0], out_pipe[1], err_pipe[1]});

  RunResult result;
  size_t written = 0;
  int in_fd = in_pipe[1];
  if (options.input.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write of a large input could stall while the child itself waits for its output to
    // be read, and neither would go on.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  double deadline = now_seconds() + options.timeout_seconds;
  bool killed = false;
  // A child may end without reading its input. The write then fails with EPIPE instead of ending
  // the test process; the setting remains after this call.
  signal(SIGPIPE, SIG_IGN);
  // Runs until both outputs reach end of file, not until the child exits: a descendant that still
  // holds a pipe keeps the loop going, up to the deadline.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    int wait_ms = static_cast<int>((deadline - now_seconds()) * 1000);
    // Also reached after a poll that timed out, as no descriptor was ready and the loop came round
    // again. Less than a millisecond left counts as none.
    if (wait_ms <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    int r = poll(fds, n, wait_ms);
    if (r < 0 && errno == EINTR) continue;
    for (int i = 0; i < n; ++i) {
      // Hang-ups and errors are reported here too, not only readiness; the read or write below
      // finds out which it is.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        ssize_t w = write(in_fd, options.input.data() + written, options.input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // The reader has gone, so the rest of the input is given up by counting it as written,
        // which closes the pipe just below.
        if (w < 0 && errno != EAGAIN) written = options.input.size();
        if (written >= options.input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buf[65536];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
      if (got > 0) {
        sink.append(buf, static_cast<size_t>(got));
      } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        close(fds[i].fd);
        if (fds[i].fd == out_fd)
          out_fd = -1;
        else
          err_fd = -1;
      }
    }
  }
  // The input may still be open when both outputs have ended; closing it lets a child that is
  // still reading see the end and finish before the wait.
  close_all({in_fd, out_fd, err_fd});
  const int code = wait_for_exit(pid);
  result.exit_code = killed ? 128 + SIGKILL : code;
  return result;
}

int run_with_streams(const FaultRun& run, long* max_rss_kb) {
  // A pipe whose reading end is closed before the program starts: every write
  // to it fails with EPIPE (and raises SIGPIPE).
  int broken[2];
  if (pipe2(broken, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  close(broken[0]);
  const Stream kinds[3] = {run.in, run.out, run.err};
  // Standard output has no file of its own, so its empty entry selects /dev/null below.
  const std::string files[3] = {run.input_file, "", run.error_file};
  Launch l;
  l.program = run.program;
  l.args = run.args;
  l.cwd = run.cwd;
  l.file_size_limit = run.file_size_limit;
  l.as_nobody = run.as_nobody;
  for (int i = 0; i < 3; ++i) {
    switch (kinds[i]) {
      case Stream::Closed:
        break;
      case Stream::BrokenPipe:
        l.streams[i] = broken[1];
        break;
      case Stream::FullDevice:
        l.streams[i] = open_for_child("/dev/full", O_WRONLY);
        break;
      case Stream::File:
        l.streams[i] = open_for_child(files[i].empty() ? "/dev/null" : files[i],
                                      i == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC);
        break;
    }
  }
  const pid_t pid = launch(l);
  for (int i = 0; i < 3; ++i) {
    // Several streams may share the broken pipe's descriptor, so it is left out here and closed
    // once after the loop.
    if (l.streams[i] != broken[1]) close_all({l.streams[i]});
  }
  close(broken[1]);
  return wait_for_exit(pid, max_rss_kb);
}

Background::Background(const std::vector<std::string>& command, const std::string& cwd,
                       const std::string& out_file, const std::string& err_file) {
  Launch l;
  // An empty command throws std::out_of_range before anything is opened. The first word is a path:
  // PATH is not searched.
  l.program = command.at(0);
  l.args.assign(command.begin() + 1, command.end());
  l.cwd = cwd;
  l.own_process_group = true;
  l.streams[0] = open_for_child("/dev/null", O_RDONLY);
  // Opened by the test before the fork, so a relative path is taken from the test's directory, not
  // from `cwd`.
  l.streams[1] = open_for_child(out_file, O_WRONLY | O_CREAT | O_APPEND);
  l.streams[2] = open_for_child(err_file, O_WRONLY | O_CREAT | O_APPEND);
  const bool opened = l.streams[0] >= 0 && l.streams[1] >= 0 && l.streams[2] >= 0;
  if (opened) pid_ = launch(l);
  // Closed before the throw, so a failed start leaves no descriptor open.
  close_all({l.streams[0], l.streams[1], l.streams[2]});
  if (!opened) throw std::runtime_error("cannot open the output files of " + command[0]);
}

Background::~Background() {
  if (pid_ < 0) return;
  // The negative number addresses the whole process group, reaching what the command started even
  // if the command itself has ended.
  kill(-pid_, SIGTERM);
  // Only a child not yet collected by wait() is waited for, without a time limit.
  if (status_ < 0) waitpid(pid_, nullptr, 0);
}

int Background::wait(double seconds) {
  // A child can be collected only once, so its status is kept and later calls return it.
  if (status_ >= 0) return status_;
  wait_until(seconds, [&] {
    int status;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = exit_code_of(status);
    return true;
  });
  return status_;
}

bool Background::running() {
  // Goes through wait(), so a call that finds the command ended also stores its status for later.
  return wait(0) < 0;
}

}  // namespace tsc::test
