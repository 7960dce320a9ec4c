#pragma once
// A command left running while the test goes on (a watcher, a run waiting
// for its lock), in a process group of its own with its output in files, and
// stopped with everything it started when the test ends.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tsc::post::test {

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

}  // namespace tsc::post::test
