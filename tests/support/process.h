#pragma once
// Runs one of the project's programs as a child process, as a user or the
// board would: in a chosen directory, with bytes on standard input, with
// standard output and standard error captured.

#include <string>
#include <vector>

namespace tsc::test {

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

// program is a path; TSC_BIN_DIR "/bbstsc2" for the project's own.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

// The path of one of the project's executables.
std::string bin_path(const std::string& name);

// The path of a tool on PATH (jq, ansilove, chromium), or empty when there is none.
std::string find_on_path(const std::string& name);

// The path of a helper executable built for the tests only.
std::string test_bin_path(const std::string& name);

}  // namespace tsc::test
