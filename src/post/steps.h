#pragma once
// The steps of a run, named as the journal names them, and how one fails: which
// step, the file (its full Linux path) and why. A failure travels up to run(),
// which writes it as the one line the journal keeps, and the run ends with the
// display screen untouched.

#include <stdexcept>
#include <string>

#include "show/publication.h"

namespace tsc::post::step {

// In the order a run takes them.
inline constexpr const char* kFindProgramDir = "find the program directory";
// Only for a run started as root.
inline constexpr const char* kBecomeOwner = "run as the program directory's owner";
inline constexpr const char* kFindMark = "find the call mark";
inline constexpr const char* kEnterProgramDir = "enter the program directory";
inline constexpr const char* kLock = "lock";
inline constexpr const char* kRemoveMark = "remove the call mark";
inline constexpr const char* kFindPaths = "find the paths";
inline constexpr const char* kCopyLog = "copy the log";
inline constexpr const char* kRunGenerator = "run the generator";
inline constexpr const char* kInstallScreen = "install the screen";
// After the screen is in place, one for each file of the list asked for
// (--html, --ansi): "write the web page".
std::string write_output(const show::OutputFormat& format);
// The one step of --write-board-batch.
inline constexpr const char* kWriteBoardBatch = "write the board batch";

}  // namespace tsc::post::step

namespace tsc::post {

class StepFailure : public std::runtime_error {
 public:
  // `error`: the errno of the failed call, when one failed; else 0.
  StepFailure(std::string step, std::string path, std::string reason, int error = 0);

  const std::string& step() const { return step_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }
  int error() const { return error_; }

 private:
  std::string step_;
  std::string path_;
  std::string reason_;
  int error_ = 0;
};

// The system's text for the errno of a call on `path` that failed, with what
// the sysop should look at where the errno alone would mislead: a link that
// was not followed, a file system the service's sandbox keeps read-only.
std::string errno_reason(const std::string& path, int err);

// The failure with errno_reason.
[[noreturn]] void fail_with_errno(const std::string& step, const std::string& path, int err);

// "tsc-post: <step>: <path>: <reason>" and a line end, one line whatever the
// path and the reason hold: bytes outside printable ASCII as \xNN.
std::string failure_line(const StepFailure& failure);

}  // namespace tsc::post
