#pragma once
// A post-call step that could not be done: which step, the file (its full
// Linux path) and why. It travels up to run(), which writes it as the one line
// the journal keeps, and the run ends with the display screen untouched.

#include <stdexcept>
#include <string>

namespace tsc::post {

class StepFailure : public std::runtime_error {
 public:
  StepFailure(std::string step, std::string path, std::string reason);

  const std::string& step() const { return step_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string step_;
  std::string path_;
  std::string reason_;
};

// The failure with the system's text for the errno of the call that failed.
[[noreturn]] void fail_with_errno(const std::string& step, const std::string& path, int err);

// "tsc-post: <step>: <path>: <reason>" and a line end.
std::string failure_line(const StepFailure& failure);

}  // namespace tsc::post
