#include "shared/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "shared/ascii_case.h"
#include "shared/guarded_path.h"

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

std::string resolve_dos_name(std::string_view name) {
  Split s = split(name);
  if (s.base.empty() || s.base == "." || s.base == "..") return std::string(name);
  // The exact spelling wins, and an entry of that name is found without a
  // look through the whole directory.
  struct stat st;
  if (lstat(std::string(name).c_str(), &st) == 0) return std::string(name);
  DIR* dir = opendir(s.dir.c_str());
  if (dir == nullptr) return std::string(name);
  std::string best;
  bool exact = false;
  while (dirent* e = readdir(dir)) {
    std::string_view entry(e->d_name);
    if (entry == s.base) {
      exact = true;
      break;
    }
    if (equal_ignoring_case(entry, s.base) && (best.empty() || entry < best)) best = entry;
  }
  closedir(dir);
  if (exact || best.empty()) return std::string(name);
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
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "Path not found";
  return kFileNotFound;
}

InputFile::InputFile(std::string_view name, SourcePlace where)
    : InputFile(name, std::string(name), where) {}

InputFile::InputFile(std::string_view lookup, std::string name, SourcePlace where)
    : name_(std::move(name)) {
  std::string path = resolve_dos_name(lookup);
  // Opened without waiting: a pipe in the log's place would otherwise hold
  // the run (and tsc-post's lock) until something writes to it.
  const int flags = O_RDONLY | O_NONBLOCK;
  int err = 0;
  fd_ = paths_guarded() ? open_guarded(path, flags, 0, err)
                        : FileDescriptor::open(path, flags, 0, &err);
  if (!fd_.is_open()) throw RunTimeStop(dos_open_error_text(err, path), name_, where);
  // A directory opens for reading on Linux but is no file; DOS refuses it at
  // the open, before anything else of the run has happened, and so it is with
  // a device or a pipe.
  struct stat st;
  if (fstat(fd_.get(), &st) != 0) throw RunTimeStop(dos_error_text(errno), name_, where);
  if (!S_ISREG(st.st_mode)) {
    fd_.close();
    throw RunTimeStop(dos_error_text(S_ISDIR(st.st_mode) ? EISDIR : EACCES), name_, where);
  }
  fcntl(fd_.get(), F_SETFL, fcntl(fd_.get(), F_GETFL) & ~O_NONBLOCK);
}

std::size_t InputFile::read(char* buf, std::size_t size, SourcePlace where) {
  ReadResult got = copy_ != nullptr ? copy_->read_at(offset_, buf, size) : fd_.read(buf, size);
  if (got.error != 0) throw RunTimeStop(dos_error_text(got.error), name_, where);
  offset_ += got.count;
  return got.count;
}

void InputFile::wait_until_copied() {
  if (copy_ != nullptr) copy_->wait_until_copied();
}

OutputFile::OutputFile(std::string_view name, SourcePlace where)
    : OutputFile(name, Writing::in_place, where) {}

OutputFile::OutputFile(std::string_view name, Writing writing, SourcePlace where)
    : name_(name), buffer_(new char[kWriteBufferSize]) {
  std::string path = resolve_dos_name(name);
  if (writing == Writing::whole || paths_guarded()) {
    // A file made anew on every run (the display file) is not synced: tsc-post
    // syncs its own copy of it, the one the board shows.
    open_whole(path, writing == Writing::whole, where);
    return;
  }
  // An old file is written over and cut to its new length as it closes, not
  // emptied first: emptying a file that holds data costs the file system a
  // transaction of its own (on ext4 as much as the rest of a short run), and
  // a reader finds the old list whole until the new one is written.
  int err = 0;
  fd_ = FileDescriptor::open(path, O_WRONLY | O_CREAT, 0666, &err);
  if (!fd_.is_open()) throw RunTimeStop(dos_open_error_text(err, path), name_, where);
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) {
    err = errno;
    fd_ = FileDescriptor();
    throw RunTimeStop(dos_open_error_text(err, path), name_, where);
  }
  if (S_ISREG(st.st_mode)) old_size_ = st.st_size;
}

void OutputFile::open_whole(const std::string& path, bool synced, SourcePlace where) {
  whole_ = true;
  synced_ = synced;
  // A JSON file is the sysop's, to be written only as they may write it; the
  // display file is the generator's own, remade on every run.
  const OldFile old_file = synced ? OldFile::writable : OldFile::any;
  if (int err = replacement_.begin(path, old_file)) {
    throw RunTimeStop(dos_open_error_text(err, path), name_, where);
  }
}

OutputFile::OutputFile(FileDescriptor fd, std::string name)
    : name_(std::move(name)), fd_(std::move(fd)), buffer_(new char[kWriteBufferSize]) {}

void OutputFile::stop_for(int err, SourcePlace where) const {
  throw RunTimeStop(dos_error_text(err), name_, where);
}

OutputFile::~OutputFile() {
  if (whole_ || !fd_.is_open()) return;
  fd_.write_all(buffered());
  cut_old_tail();
}

// What is left of the old file past the bytes written goes: the file holds
// exactly what this run wrote, as if it had been emptied first.
int OutputFile::cut_old_tail() {
  if (old_size_ == 0) return 0;
  const off_t written = ::lseek(fd_.get(), 0, SEEK_CUR);
  if (written < 0) return errno;
  if (written >= old_size_) return 0;
  old_size_ = 0;
  return ::ftruncate(fd_.get(), written) == 0 ? 0 : errno;
}

void OutputFile::append(std::string_view bytes) {
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void OutputFile::write(std::string_view bytes, SourcePlace where) {
  if (used_ + bytes.size() > kWriteBufferSize) flush(where);
  if (bytes.size() >= kWriteBufferSize) {
    if (int err = out().write_all(bytes)) stop_for(err, where);
    return;
  }
  append(bytes);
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
  if (whole_) {
    finish(where);
    put_in_place(where);
    return;
  }
  if (!fd_.is_open()) return;
  flush(where);
  if (int err = cut_old_tail()) stop_for(err, where);
  if (int err = fd_.close()) stop_for(err, where);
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
  if (::fsync(out().get()) != 0 && errno != EINVAL && errno != EROFS) stop_for(errno, where);
}

}  // namespace tsc
