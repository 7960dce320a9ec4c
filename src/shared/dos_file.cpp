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

}  // namespace

InputFile::InputFile(std::string_view name, SourcePlace where)
    : InputFile(name, std::string(name), where) {}

InputFile::InputFile(std::string_view lookup, std::string name, SourcePlace where)
    : name_(std::move(name)) {
  std::string path = resolve_dos_name(lookup);
  int err = 0;
  fd_ = FileDescriptor::open(path, O_RDONLY, 0, &err);
  if (!fd_.is_open()) throw RunTimeStop(dos_open_error_text(err, path), name_, where);
  // A directory opens for reading on Linux but is no file; DOS refuses it at
  // the open, before anything else of the run has happened.
  struct stat st;
  if (fstat(fd_.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fd_.close();
    throw RunTimeStop(dos_error_text(EISDIR), name_, where);
  }
}

std::size_t InputFile::read(char* buf, std::size_t size, SourcePlace where) {
  ReadResult got = fd_.read(buf, size);
  if (got.error != 0) throw RunTimeStop(dos_error_text(got.error), name_, where);
  return got.count;
}

OutputFile::OutputFile(std::string_view name, SourcePlace where) : name_(name) {
  std::string path = resolve_dos_name(name);
  int err = 0;
  fd_ = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, &err);
  if (!fd_.is_open()) throw RunTimeStop(dos_open_error_text(err, path), name_, where);
  buffer_.reserve(kBufferSize);
}

OutputFile::OutputFile(FileDescriptor fd, std::string name)
    : name_(std::move(name)), fd_(std::move(fd)) {
  buffer_.reserve(kBufferSize);
}

void OutputFile::stop_for(int err, SourcePlace where) const {
  throw RunTimeStop(dos_error_text(err), name_, where);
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
