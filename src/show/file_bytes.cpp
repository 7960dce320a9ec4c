#include "show/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/write_all.h"

namespace tsc::show {
namespace {

FileResult failure(int err) {
  FileResult result;
  result.reason = std::strerror(err);
  return result;
}

}  // namespace

FileResult read_display_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  FileResult result;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return failure(err);
    }
    if (n == 0) break;
    result.bytes.append(buf, static_cast<std::size_t>(n));
    if (result.bytes.size() > kMaxDisplayFileBytes) {
      ::close(fd);
      result.bytes.clear();
      result.reason = "larger than " + std::to_string(kMaxDisplayFileBytes >> 20) +
                      " MiB, too large for a display file";
      return result;
    }
  }
  ::close(fd);
  result.ok = true;
  return result;
}

FileResult write_whole_file(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failure(errno);
  if (int err = write_all(fd, bytes)) {
    ::close(fd);
    return failure(err);
  }
  if (::close(fd) != 0) return failure(errno);
  FileResult result;
  result.ok = true;
  return result;
}

}  // namespace tsc::show
