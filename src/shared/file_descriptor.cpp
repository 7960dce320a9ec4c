/*
 * Carries out the system calls behind an owned descriptor and a few helpers that work on a plain
 * one, handing failures back as errno values and throwing nothing of its own. An owner holding -1
 * owns nothing, and release() is what empties it: closing, moving and destruction all pass through
 * there. The helpers leave the descriptor they are given open.
 */
#include "shared/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tsc {

FileDescriptor::~FileDescriptor() {
  close();
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor FileDescriptor::open(const std::string& path, int flags, mode_t mode, int* error) {
  const int fd = uninterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
  if (error != nullptr) *error = fd < 0 ? errno : 0;
  return FileDescriptor(fd);
}

int FileDescriptor::release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int FileDescriptor::close() {
  if (fd_ < 0) return 0;
  // Given up before the call, so a later close() or the destructor finds -1 and cannot close a
  // number since reused for another file.
  const int fd = release();
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

ReadResult FileDescriptor::read(char* buf, std::size_t size) const {
  const ssize_t n = uninterrupted([&] { return ::read(fd_, buf, size); });
  if (n < 0) return {0, errno};
  return {static_cast<std::size_t>(n), 0};
}

int FileDescriptor::read_to_end(std::string& bytes, std::size_t limit) const {
  char buf[64 * 1024];
  const std::size_t start = bytes.size();
  for (;;) {
    const ReadResult got = read(buf, sizeof buf);
    if (got.error != 0) return got.error;
    if (got.count == 0) return 0;
    bytes.append(buf, got.count);
    // Checked after a whole block is appended, so `bytes` can overshoot: with a limit of 100, a
    // first read of 65536 bytes is kept entire and 0 returned. Growth beyond `limit` is the
    // caller's only sign of it.
    if (bytes.size() - start > limit) return 0;
  }
}

int FileDescriptor::write_all(std::string_view bytes) const {
  return tsc::write_all(fd_, bytes);
}

int for_each_entry(int dirfd, const std::function<void(std::string_view name)>& each) {
  alignas(dirent64) char block[32 * 1024];
  for (;;) {
    const ssize_t n = uninterrupted([&] { return ::getdents64(dirfd, block, sizeof block); });
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + at);
      const std::string_view name(entry->d_name);
      // The name points into `block`, which the next getdents64 overwrites; `each` must copy what
      // it keeps.
      if (name != "." && name != "..") each(name);
      at += entry->d_reclen;
    }
  }
}

int stop_non_blocking(int fd) {
  const int flags = uninterrupted([&] { return ::fcntl(fd, F_GETFL); });
  if (flags < 0) return errno;
  if (uninterrupted([&] { return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); }) != 0) return errno;
  return 0;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = uninterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (n < 0) return errno;
    // Without this, a write that takes nothing would repeat for ever.
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Opened without O_CLOEXEC, so programs started later inherit these streams.
void open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (uninterrupted([&] { return ::fcntl(fd, F_GETFD); }) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: those below it are open.
    const int opened =
        uninterrupted([&] { return ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY); });
    if (opened >= 0 && opened != fd) {
      uninterrupted([&] { return ::dup2(opened, fd); });
      ::close(opened);
    }
  }
}

void take_file_size_limit_as_write_error() {
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tsc
