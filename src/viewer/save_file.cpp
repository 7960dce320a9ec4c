/*
 * Opens files without waiting on them and writes a save file through a buffer that is flushed when
 * full and at close. SaveFile remembers a failed write, so later writes and the final close report
 * it too. create records the file's identity, which discard compares before it removes anything.
 */
#include "viewer/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsc::viewer {

FileDescriptor open_without_waiting(const std::string& path, int flags, mode_t mode) {
  FileDescriptor fd = FileDescriptor::open(path, flags | O_NONBLOCK, mode);
  // The flag serves only the open, which could otherwise hang, for example on a FIFO with no
  // reader. Clearing it lets later writes block normally instead of failing with EAGAIN.
  if (fd.is_open()) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool save_file_exists(const std::string& path) {
  const FileDescriptor fd = open_without_waiting(path, O_RDONLY);
  if (!fd.is_open()) return false;
  struct stat st {};
  return !(::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode));
}

SaveFile::~SaveFile() {
  if (fd_.is_open()) close();
}

bool SaveFile::create(const std::string& path) {
  fd_ = open_without_waiting(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  failed_ = false;
  buffer_.clear();
  buffer_.reserve(kOutputBufferSize);
  path_ = path;
  struct stat st {};
  // Opened so, a plain file is one this run created or emptied.
  deletable_ = fd_.is_open() && ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return fd_.is_open();
}

bool SaveFile::write(std::string_view bytes) {
  for (const char c : bytes) {
    if (failed_ || !fd_.is_open()) return false;
    // A full buffer is written only when another byte arrives, so the last bytes always wait for
    // close.
    if (buffer_.size() == kOutputBufferSize && !flush()) return false;
    buffer_ += c;
  }
  return !failed_ && fd_.is_open();
}

bool SaveFile::flush() {
  if (fd_.write_all(buffer_) != 0) failed_ = true;
  buffer_.clear();
  return !failed_;
}

bool SaveFile::close() {
  if (!fd_.is_open()) return false;
  // After a failed write the remaining bytes are dropped, but the descriptor is still closed
  // below.
  const bool flushed = !failed_ && flush();
  const bool closed = fd_.close() == 0;
  return flushed && closed;
}

void SaveFile::discard() {
  close();
  if (!deletable_) return;
  deletable_ = false;
  // Not through a link, and not a file put in its place meanwhile.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (st.st_dev != device_ || st.st_ino != inode_) return;
  ::unlink(path_.c_str());
}

}  // namespace tsc::viewer
