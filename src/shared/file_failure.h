#pragma once
// A file that tsc-show or tsc-post could not read or write, or would not
// take: the file and why, in the system's own words. It is thrown up to the
// program's run(), which writes it as one line on standard error and ends
// with exit status 1; tsc-post's failures say the step too (post/steps.h).
//
// The other programs end otherwise: bbstsc2 and tsc-cfg with the run-time
// stop of their DOS originals (shared/run_time_stop.h), tsc-doc on its own
// screen. Below all of them the system calls answer with an errno
// (shared/file_descriptor.h), which each caller words its own way.

#include <stdexcept>
#include <string>

namespace tsc {

class FileFailure : public std::runtime_error {
 public:
  // `error`: the errno of the failed call, when one failed; else 0.
  FileFailure(std::string path, std::string reason, int error = 0)
      : std::runtime_error(reason),
        path_(std::move(path)),
        reason_(std::move(reason)),
        error_(error) {}

  const std::string& path() const { return path_; }
  // "No such file or directory", "is a symbolic link; ...".
  const std::string& reason() const { return reason_; }
  int error() const { return error_; }

 private:
  std::string path_;
  std::string reason_;
  int error_ = 0;
};

}  // namespace tsc
