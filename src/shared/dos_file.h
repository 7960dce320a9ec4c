#pragma once
// Files as DOS programs see them. A name's letters match whatever their case,
// and a failure is told in the words the board's sysop knows from DOS.
//
// The files of the generator and the configuration program: every failure
// ends the program with the run-time stop carrying the DOS failure text and
// the file's name as it was opened; the operation's caller is named as the
// place of the failure. Files close themselves, keeping what was written.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shared/file_descriptor.h"
#include "shared/run_time_stop.h"
#include "shared/temporary_file.h"

namespace tsc {

// The path to use for `name`: when the name's directory (the current one for a
// bare name) holds an entry equal to its last component ignoring ASCII case,
// that entry (the exact spelling wins when several match, otherwise the first in
// byte order); otherwise the name as written, so a new file gets that name.
// A directory that is there but cannot be read leaves the question open:
// `error` is then its errno (else 0), for the caller to report, since the
// name as written may well be a second spelling of a file that exists.
std::string resolve_dos_name(std::string_view name, int& error);

// The text for a failed read, write or close with this errno.
const char* dos_error_text(int err);

// The text for a failed open or create of `path` with this errno: a missing
// directory is "Path not found", a missing file "File not found".
const char* dos_open_error_text(int err, std::string_view path);

// A file that another thread of the program is still copying into place
// (tsc-post copies the board's log in while the generator reads it). Until
// the copy is over, reads are served from the source, not from the copy.
class FileBeingCopied {
 public:
  // Reads up to `size` bytes, from `offset` on, of what the file will hold;
  // 0 at its end.
  virtual ReadResult read_at(std::uint64_t offset, char* buf, std::size_t size) = 0;
  // How many bytes the file is to hold once the copy is over.
  virtual std::uint64_t size() const = 0;
  // Waits until the copy is over; throws what ended it when it failed.
  virtual void wait_until_copied() = 0;

 protected:
  ~FileBeingCopied() = default;
};

class InputFile {
 public:
  // Opens an existing file for reading ("File not found" when there is none).
  // Only a regular file is one: a directory, a device or a pipe (which could
  // keep the run waiting for ever) is refused with "Path/File access error".
  explicit InputFile(std::string_view name, SourcePlace where = SourcePlace::here());
  // Opens the file found as `lookup`, but calls it `name` in its stops (for a
  // program that looks a file up under a spelling of its own).
  InputFile(std::string_view lookup, std::string name, SourcePlace where = SourcePlace::here());

  // Up to `size` bytes into `buf`; 0 at the end of the file.
  std::size_t read(char* buf, std::size_t size, SourcePlace where = SourcePlace::here());
  // The same from `offset` on, wherever read() has got to; several threads
  // may read so at once.
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t size,
                      SourcePlace where = SourcePlace::here()) const;
  // How many bytes the file held when it was opened (or, being copied, will
  // hold once the copy is over).
  std::uint64_t size() const;
  // Whether a copy of it is still being written (read_while_copied).
  bool being_copied() const { return copy_ != nullptr; }
  const std::string& name() const { return name_; }

  // From now on its bytes are read as `copy` gives them.
  void read_while_copied(FileBeingCopied& copy) { copy_ = &copy; }
  // Waits until such a copy is over (at once when there is none), throwing as
  // the copy does.
  void wait_until_copied();

 private:
  [[noreturn]] void stop_for(int err, SourcePlace where) const;
  std::string name_;
  FileDescriptor fd_;
  FileBeingCopied* copy_ = nullptr;
  std::uint64_t offset_ = 0;  // the bytes read so far
  std::uint64_t opened_size_ = 0;
};

// How the new file reaches the disk. Either way it is written beside the old
// one and renamed over it only when complete (see Replacement in
// shared/temporary_file.h), so a run that stops or is killed leaves the old
// file as it was, and a reader finds the old file or the new one, never a mix.
enum class Writing {
  renamed,  // a file remade on every run (the display file): the file system
            // writes it out in its own time
  synced,   // synced to the disk before the rename, and the rename with its
            // directory (a JSON file that scripts rely on)
};

class OutputFile {
 public:
  // Begins the file's replacement: the new file gets the name of an existing
  // entry of any case, and the old file's permission bits.
  explicit OutputFile(std::string_view name, SourcePlace where = SourcePlace::here());
  OutputFile(std::string_view name, Writing writing, SourcePlace where = SourcePlace::here());
  // Writes to a descriptor opened elsewhere; `name` is the file's name in its
  // stops.
  explicit OutputFile(FileDescriptor fd, std::string name = {});
  // Closes the file. A file being replaced goes, and the old one stays; a
  // file given open gets what the buffer still holds, and a failure then is
  // not reported (the stop that led here already is).
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view bytes, SourcePlace where = SourcePlace::here());
  // The same as writing `first` and then `second`, in one call: a line and
  // its line end.
  void write(std::string_view first, std::string_view second,
             SourcePlace where = SourcePlace::here());
  // Writes out the buffer and closes the file, reporting any failure; a file
  // being replaced is then put in place.
  void close(SourcePlace where = SourcePlace::here());
  // The two halves of close, for a program that puts several files in place
  // only once all of them are complete.
  void finish(SourcePlace where = SourcePlace::here());
  void put_in_place(SourcePlace where = SourcePlace::here());
  // Writes out the buffer and waits until the disk holds it all.
  void sync(SourcePlace where = SourcePlace::here());
  const std::string& name() const { return name_; }

 private:
  const FileDescriptor& out() const { return whole_ ? replacement_.file() : fd_; }
  void flush(SourcePlace where);
  [[noreturn]] void stop_for(int err, SourcePlace where) const;
  std::string name_;
  FileDescriptor fd_;        // a file given open
  Replacement replacement_;  // a file being replaced
  bool whole_ = false;
  bool synced_ = false;  // synced before it is put in place
  void append(std::string_view bytes);
  std::string_view buffered() const { return {buffer_.get(), used_}; }
  std::unique_ptr<char[]> buffer_;  // what is yet to be written out
  std::size_t used_ = 0;
};

}  // namespace tsc
