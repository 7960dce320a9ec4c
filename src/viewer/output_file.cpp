/*
 * Opens, tests and deletes files by path, and collects written bytes in memory before passing them
 * to the descriptor. create must succeed before write can; close sends the remainder, so its
 * result is needed to know that the file is complete.
 */
#include "viewer/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/write_all.h"

namespace tsc::viewer {

int open_without_waiting(const std::string& path, int flags, int mode) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  // The flag is needed only while opening; left set, a write to a full pipe would fail instead of
  // waiting.
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool output_file_exists(const std::string& path) {
  const int fd = open_without_waiting(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  return !directory;
}

void delete_output_file(const std::string& path) {
  ::unlink(path.c_str());
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close();
}

bool OutputFile::create(const std::string& path) {
  fd_ = open_without_waiting(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  failed_ = false;
  buffer_.clear();
  buffer_.reserve(kOutputBufferSize);
  return fd_ >= 0;
}

bool OutputFile::write(std::string_view bytes) {
  for (const char c : bytes) {
    if (failed_ || fd_ < 0) return false;
    // A full buffer goes out only when another byte arrives, so exactly 1024 bytes stay in memory
    // until close.
    if (buffer_.size() == kOutputBufferSize && !flush()) return false;
    buffer_ += c;
  }
  return !failed_ && fd_ >= 0;
}

bool OutputFile::flush() {
  if (write_all(fd_, buffer_) != 0) failed_ = true;
  buffer_.clear();
  return !failed_;
}

bool OutputFile::close() {
  if (fd_ < 0) return false;
  // After an earlier failure the flush is skipped, but the descriptor is still closed.
  const bool flushed = !failed_ && flush();
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return flushed && closed;
}

}  // namespace tsc::viewer
