#pragma once
// Runs for one program directory never overlap: each holds an exclusive lock
// on a file there for the whole run, and a run that starts meanwhile waits its
// turn, so a call that ended during a run gets one more run after it.

#include <string>
#include <string_view>

#include "shared/file_descriptor.h"

namespace tsc::post {

inline constexpr std::string_view kLockFileName = "TSC-POST.LCK";

class RunLock {
 public:
  // Waits until the lock on the file (made if missing) is ours.
  explicit RunLock(const std::string& path);

 private:
  // Closed with the lock, which lets the next run have it.
  FileDescriptor file_;
};

}  // namespace tsc::post
