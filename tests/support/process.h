#pragma once
// The project's programs (and the outside tools) run as child processes, as a
// user, a shell or the board would start them: in a chosen directory, with
// their standard streams set up as the test needs. One fork and exec for the
// whole suite (launch), and three ways to use it:
//   run_program       bytes on standard input, standard output and error captured;
//   run_with_streams  the streams closed, a pipe whose reader has gone, a full
//                     device or files, for the faults of the standard streams;
//   Background        left running while the test goes on, stopped at its end.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tsc::test {

// The path of one of the project's executables.
std::string bin_path(const std::string& name);

// The path of a helper executable built for the tests only.
std::string test_bin_path(const std::string& name);

// The program at `path`, where the user `uid` can run it: the path itself,
// or a copy of the program in a directory everyone may enter (a checkout in
// root's 0700 home is out of the reach of the tests' other user). The copy
// goes with the test process.
std::string runnable_for(uid_t uid, const std::string& path);

// The path of a tool on PATH (jq, ansilove, chromium), or empty when there is none.
std::string find_on_path(const std::string& name);

struct Launch {
  std::string program;            // a path
  std::vector<std::string> args;  // after the program name
  std::string cwd;                // empty: the test's own directory
  std::vector<std::string> env;   // NAME=value, each in place of the test's own NAME
  // The test's descriptors the child gets as its standard input, output and
  // error; -1 leaves that one closed.
  int streams[3] = {-1, -1, -1};
  long file_size_limit = -1;       // bytes a file may grow to; beyond, writes fail with EFBIG
  bool as_nobody = false;          // when the test runs as root: as user nobody, who
                                   // cannot override permission bits
  bool own_process_group = false;  // so that everything it starts can be stopped with it
};

// Starts the child, with SIGPIPE and SIGINT at their defaults as a shell
// leaves them. The child exits 126 when it cannot enter `cwd`, 125 when it
// cannot become nobody, 127 when the program does not start.
pid_t launch(const Launch& launch);

// Waits for the child to end: its exit status, or 128 + the signal that ended
// it. `max_rss_kb`, when given, gets the most memory it held at once.
int wait_for_exit(pid_t pid, long* max_rss_kb = nullptr);

struct RunResult {
  int exit_code = -1;  // the exit status, or 128 + signal number
  std::string out;     // standard output
  std::string err;     // standard error
};

struct RunOptions {
  std::string cwd;               // empty: the test's own directory
  std::string input;             // written to standard input, then closed
  std::vector<std::string> env;  // extra NAME=value settings
  int timeout_seconds = 60;      // killed after this long (exit_code 128 + 9)
};

// Runs it to the end, its standard output and error captured through pipes.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

enum class Stream { Closed, BrokenPipe, FullDevice, File };

struct FaultRun {
  std::string program;            // path of the executable
  std::vector<std::string> args;  // after the program name
  std::string cwd;
  std::string input_file;  // standard input when `in` is File (default /dev/null)
  Stream in = Stream::File;
  Stream out = Stream::File;  // File: /dev/null
  Stream err = Stream::File;  // File: error_file, or /dev/null
  std::string error_file;
  long file_size_limit = -1;  // as in Launch
  bool as_nobody = false;     // as in Launch
};

// Runs it to the end with its standard streams set up so; its exit status, or
// 128 + the signal that ended it.
int run_with_streams(const FaultRun& run, long* max_rss_kb = nullptr);

// A command left running while the test goes on (a watcher, a run waiting for
// its lock), in a process group of its own with its output appended to files,
// and stopped with everything it started when the test ends.
class Background {
 public:
  Background(const std::vector<std::string>& command, const std::string& cwd,
             const std::string& out_file, const std::string& err_file);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Waits up to `seconds` for the command to end; its exit status, or -1 when
  // it is still running.
  int wait(double seconds);
  bool running();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace tsc::test
