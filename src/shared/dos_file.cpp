#include "shared/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/dos_name.h"
#include "shared/run_time_stop.h"
#include "shared/write_all.h"

namespace tsc {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

[[noreturn]] void stop_for(int err, SourcePlace where) {
  throw RunTimeStop(dos_error_text(err), where);
}

}  // namespace

InputFile::InputFile(std::string_view name, SourcePlace where) {
  std::string path = resolve_dos_name(name);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw RunTimeStop(dos_open_error_text(errno, path), where);
  // A directory opens for reading on Linux but is no file; DOS refuses it at
  // the open, before anything else of the run has happened.
  struct stat st;
  if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw RunTimeStop(dos_error_text(EISDIR), where);
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::read(char* buf, std::size_t size, SourcePlace where) {
  for (;;) {
    ssize_t n = ::read(fd_, buf, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) stop_for(errno, where);
  }
}

OutputFile::OutputFile(std::string_view name, SourcePlace where) {
  std::string path = resolve_dos_name(name);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw RunTimeStop(dos_open_error_text(errno, path), where);
  buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  write_all(fd_, buffer_);
  ::close(fd_);
}

void OutputFile::write(std::string_view bytes, SourcePlace where) {
  if (buffer_.size() + bytes.size() > kBufferSize) flush(where);
  if (bytes.size() >= kBufferSize) {
    if (int err = write_all(fd_, bytes)) stop_for(err, where);
    return;
  }
  buffer_.append(bytes);
}

void OutputFile::flush(SourcePlace where) {
  const int err = write_all(fd_, buffer_);
  buffer_.clear();
  if (err != 0) stop_for(err, where);
}

void OutputFile::close(SourcePlace where) {
  if (fd_ < 0) return;
  flush(where);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) stop_for(errno, where);
}

void delete_file(std::string_view name) {
  ::unlink(resolve_dos_name(name).c_str());
}

}  // namespace tsc
