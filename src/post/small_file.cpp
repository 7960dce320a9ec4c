#include "post/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "post/step_failure.h"

namespace tsc::post {

std::string read_batch_file(const std::string& path, const std::string& step) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail_with_errno(step, path, errno);
  std::string bytes;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      fail_with_errno(step, path, err);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxBatchBytes) {
      ::close(fd);
      throw StepFailure(step, path, "is far larger than a batch file");
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace tsc::post
