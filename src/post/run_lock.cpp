/*
 * Takes an exclusive flock on the given file, which lasts until the descriptor is closed.
 */
#include "post/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "post/step_failure.h"

namespace tsc::post {

RunLock::RunLock(const std::string& path) {
  int err = 0;
  file_ = FileDescriptor::open(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0666, &err);
  if (!file_.is_open()) fail_with_errno("lock", path, err);
  // A signal can end the wait with EINTR before the lock is ours, so only other errors are
  // failures.
  while (flock(file_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) fail_with_errno("lock", path, errno);
  }
}

}  // namespace tsc::post
