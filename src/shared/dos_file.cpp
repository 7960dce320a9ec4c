#include "shared/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "shared/ascii_case.h"
#include "shared/guarded_path.h"
#include "shared/root_run.h"

namespace tsc {
namespace {

constexpr std::size_t kWriteBufferSize = 64 * 1024;

struct Split {
  std::string dir;     // "." for a bare name
  std::string base;    // the last component
  std::string prefix;  // what goes before a found entry ("" for a bare name)
};

Split split(std::string_view name) {
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(name), ""};
  std::string dir(name.substr(0, slash + 1));
  return {dir, std::string(name.substr(slash + 1)), dir};
}

}  // namespace

std::string resolve_dos_name(std::string_view name, int& error) {
  error = 0;
  Split s = split(name);
  if (s.base.empty() || s.base == "." || s.base == "..") return std::string(name);
  // The exact spelling wins, and an entry of that name is found without a
  // look through the whole directory.
  struct stat st;
  const std::string path(name);
  if (uninterrupted([&] { return ::lstat(path.c_str(), &st); }) == 0) return path;
  FileDescriptor dir = FileDescriptor::open(s.dir, O_RDONLY | O_DIRECTORY, 0, &error);
  // No such directory: opening the file there says so.
  if (error == ENOENT || error == ENOTDIR) error = 0;
  if (!dir.is_open()) return path;
  std::string best;
  bool exact = false;
  error = for_each_entry(dir.get(), [&](std::string_view entry) {
    if (entry == s.base) exact = true;
    if (equal_ignoring_case(entry, s.base) && (best.empty() || entry < best)) best = entry;
  });
  if (error != 0 || exact || best.empty()) return path;
  return s.prefix + best;
}

const char* dos_error_text(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case EROFS:
    case ETXTBSY:
      return "Path/File access error";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case ENOMEM:
      return kOutOfMemory;
    default:
      return "Device I/O error";
  }
}

const char* dos_open_error_text(int err, std::string_view path) {
  if (err != ENOENT) return dos_error_text(err);
  const std::size_t slash = path.rfind('/');
  const std::string dir =
      slash == std::string_view::npos ? "." : std::string(path.substr(0, slash + 1));
  struct stat st;
  if (uninterrupted([&] { return ::stat(dir.c_str(), &st); }) != 0 || !S_ISDIR(st.st_mode)) {
    return "Path not found";
  }
  return kFileNotFound;
}

InputFile::InputFile(std::string_view name, SourcePlace where)
    : InputFile(name, std::string(name), where) {}

InputFile::InputFile(std::string_view lookup, std::string name, SourcePlace where)
    : name_(std::move(name)) {
  int err = 0;
  std::string path = resolve_dos_name(lookup, err);
  if (err != 0) stop_for(err, where);
  // Opened without waiting: a pipe in the log's place would otherwise hold
  // the run (and tsc-post's lock) until something writes to it.
  const int flags = O_RDONLY | O_NONBLOCK;
  fd_ = paths_guarded() ? open_guarded(path, flags, 0, err)
                        : FileDescriptor::open(path, flags, 0, &err);
  if (!fd_.is_open()) throw RunTimeStop(dos_open_error_text(err, path), name_, err, where);
  // A directory opens for reading on Linux but is no file; DOS refuses it at
  // the open, before anything else of the run has happened, and so it is with
  // a device or a pipe.
  struct stat st;
  if (uninterrupted([&] { return ::fstat(fd_.get(), &st); }) != 0) stop_for(errno, where);
  if (S_ISDIR(st.st_mode)) stop_for(EISDIR, where);
  if (!S_ISREG(st.st_mode)) throw RunTimeStop(dos_error_text(EACCES), name_, where);
  // Started by root: no file of a second name or of another user's.
  if (!refused_source(st).empty()) throw RunTimeStop(dos_error_text(EACCES), name_, where);
  if (int err = stop_non_blocking(fd_.get())) stop_for(err, where);
  opened_size_ = static_cast<std::uint64_t>(st.st_size);
}

void InputFile::stop_for(int err, SourcePlace where) const {
  throw RunTimeStop(dos_error_text(err), name_, err, where);
}

std::size_t InputFile::read(char* buf, std::size_t size, SourcePlace where) {
  ReadResult got = copy_ != nullptr ? copy_->read_at(offset_, buf, size) : fd_.read(buf, size);
  if (got.error != 0) stop_for(got.error, where);
  offset_ += got.count;
  return got.count;
}

std::size_t InputFile::read_at(std::uint64_t offset, char* buf, std::size_t size,
                               SourcePlace where) const {
  if (copy_ != nullptr) {
    const ReadResult got = copy_->read_at(offset, buf, size);
    if (got.error != 0) stop_for(got.error, where);
    return got.count;
  }
  const ssize_t n =
      uninterrupted([&] { return ::pread(fd_.get(), buf, size, static_cast<off_t>(offset)); });
  if (n < 0) stop_for(errno, where);
  return static_cast<std::size_t>(n);
}

std::uint64_t InputFile::size() const {
  return copy_ != nullptr ? copy_->size() : opened_size_;
}

void InputFile::wait_until_copied() {
  if (copy_ != nullptr) copy_->wait_until_copied();
}

OutputFile::OutputFile(std::string_view name, SourcePlace where)
    : OutputFile(name, Writing::renamed, where) {}

OutputFile::OutputFile(std::string_view name, Writing writing, SourcePlace where)
    : name_(name), buffer_(new char[kWriteBufferSize]) {
  int err = 0;
  const std::string path = resolve_dos_name(name, err);
  if (err != 0) stop_for(err, where);
  whole_ = true;
  synced_ = writing == Writing::synced;
  // A JSON file is the sysop's, to be written only as they may write it; the
  // display file is the generator's own, remade on every run.
  const OldFile old_file = synced_ ? OldFile::writable : OldFile::any;
  if (int err = replacement_.begin(path, old_file)) {
    throw RunTimeStop(dos_open_error_text(err, path), name_, err, where);
  }
}

OutputFile::OutputFile(FileDescriptor fd, std::string name)
    : name_(std::move(name)), fd_(std::move(fd)), buffer_(new char[kWriteBufferSize]) {}

void OutputFile::stop_for(int err, SourcePlace where) const {
  throw RunTimeStop(dos_error_text(err), name_, err, where);
}

OutputFile::~OutputFile() {
  if (whole_ || !fd_.is_open()) return;
  fd_.write_all(buffered());
}

void OutputFile::append(std::string_view bytes) {
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

// The buffer goes out only when full, so that every write but the file's last
// starts and ends on a block's edge: a write that ends inside a block has the
// next one start by reading that block back, which on a cold cache is a wait
// for the disk. A run of bytes that fills whole buffers goes out directly.
void OutputFile::write(std::string_view bytes, SourcePlace where) {
  while (!bytes.empty()) {
    if (used_ == 0 && bytes.size() >= kWriteBufferSize) {
      const std::size_t whole = bytes.size() - bytes.size() % kWriteBufferSize;
      if (int err = out().write_all(bytes.substr(0, whole))) stop_for(err, where);
      bytes.remove_prefix(whole);
      continue;
    }
    const std::size_t room = std::min(kWriteBufferSize - used_, bytes.size());
    append(bytes.substr(0, room));
    bytes.remove_prefix(room);
    if (used_ == kWriteBufferSize) flush(where);
  }
}

void OutputFile::write(std::string_view first, std::string_view second, SourcePlace where) {
  // Where both fit, neither write on its own would write the buffer out.
  if (first.size() < kWriteBufferSize && second.size() < kWriteBufferSize &&
      used_ + first.size() + second.size() <= kWriteBufferSize) {
    append(first);
    append(second);
    return;
  }
  write(first, where);
  write(second, where);
}

void OutputFile::flush(SourcePlace where) {
  const int err = out().write_all(buffered());
  used_ = 0;
  if (err != 0) stop_for(err, where);
}

void OutputFile::close(SourcePlace where) {
  finish(where);
  put_in_place(where);
}

void OutputFile::finish(SourcePlace where) {
  if (!out().is_open()) return;
  flush(where);
  if (int err = whole_ ? replacement_.finish(synced_) : fd_.close()) stop_for(err, where);
}

void OutputFile::put_in_place(SourcePlace where) {
  if (!whole_) return;
  if (int err = replacement_.put_in_place(synced_)) stop_for(err, where);
}

void OutputFile::sync(SourcePlace where) {
  flush(where);
  // A device or a pipe has nothing to sync; that is no failure.
  if (uninterrupted([&] { return ::fsync(out().get()); }) != 0 && errno != EINVAL &&
      errno != EROFS) {
    stop_for(errno, where);
  }
}

}  // namespace tsc
