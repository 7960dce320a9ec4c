#include "post/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "post/step_failure.h"

namespace tsc::post {

RunLock::RunLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) fail_with_errno("lock", path, errno);
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    fail_with_errno("lock", path, err);
  }
}

RunLock::~RunLock() {
  // Closing the file lets the next run have the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tsc::post
