#include "shared/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "shared/dos_error_text.h"
#include "shared/dos_name.h"
#include "shared/run_time_stop.h"

namespace tsc {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

[[noreturn]] void stop_for(int err, SourcePlace where) {
  throw RunTimeStop(dos_error_text(err), where);
}

}  // namespace

InputFile::InputFile(std::string_view name, SourcePlace where) {
  std::string path = resolve_dos_name(name);
  int err = 0;
  fd_ = FileDescriptor::open(path, O_RDONLY, 0, &err);
  if (!fd_.is_open()) throw RunTimeStop(dos_open_error_text(err, path), where);
  // A directory opens for reading on Linux but is no file; DOS refuses it at
  // the open, before anything else of the run has happened.
  struct stat st;
  if (fstat(fd_.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fd_.close();
    throw RunTimeStop(dos_error_text(EISDIR), where);
  }
}

std::size_t InputFile::read(char* buf, std::size_t size, SourcePlace where) {
  ReadResult got = fd_.read(buf, size);
  if (got.error != 0) stop_for(got.error, where);
  return got.count;
}

OutputFile::OutputFile(std::string_view name, SourcePlace where) {
  std::string path = resolve_dos_name(name);
  int err = 0;
  fd_ = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, &err);
  if (!fd_.is_open()) throw RunTimeStop(dos_open_error_text(err, path), where);
  buffer_.reserve(kBufferSize);
}

OutputFile::OutputFile(FileDescriptor fd) : fd_(std::move(fd)) {
  buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (fd_.is_open()) fd_.write_all(buffer_);
}

void OutputFile::write(std::string_view bytes, SourcePlace where) {
  if (buffer_.size() + bytes.size() > kBufferSize) flush(where);
  if (bytes.size() >= kBufferSize) {
    if (int err = fd_.write_all(bytes)) stop_for(err, where);
    return;
  }
  buffer_.append(bytes);
}

void OutputFile::flush(SourcePlace where) {
  const int err = fd_.write_all(buffer_);
  buffer_.clear();
  if (err != 0) stop_for(err, where);
}

void OutputFile::close(SourcePlace where) {
  if (!fd_.is_open()) return;
  flush(where);
  if (int err = fd_.close()) stop_for(err, where);
}

void OutputFile::sync(SourcePlace where) {
  flush(where);
  // A device or a pipe has nothing to sync; that is no failure.
  if (::fsync(fd_.get()) != 0 && errno != EINVAL && errno != EROFS) stop_for(errno, where);
}

}  // namespace tsc
