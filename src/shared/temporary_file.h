#pragma once
// A file written whole beside the one it is to replace and then renamed over
// it, so that a reader at any moment sees the old file or the new one, never a
// part of either. Until it is put in place, the new file is removed again on
// every path out: when its owner goes, and when a signal ends the program.
//
// Its name is "." and the target's name, a dot and eight random hexadecimal
// digits, and while it is being written its maker holds an exclusive flock on
// it. A maker killed outright (SIGKILL, a crash, a power cut) leaves such a
// file behind with no lock on it; the next replacement of the same target
// removes those, and only those: a file of that exact name, a regular file of
// the user who runs it, that nobody holds locked. So a live run's file and a
// user's own file of another name are never touched. Where the file system
// takes no flock (ENOLCK: an NFS mount without its lock manager), the file is
// written unlocked, and since no sweep can then tell a stale file from a live
// one, none is removed there: only what a killed maker left stays.

#include <sys/stat.h>

#include <string>
#include <utility>

#include "shared/file_descriptor.h"

namespace tsc {

// The name of such a file, removed when the owner goes unless it was renamed
// into place.
class TemporaryName {
 public:
  TemporaryName() = default;
  ~TemporaryName();
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  TemporaryName(TemporaryName&& other) noexcept;
  TemporaryName& operator=(TemporaryName&& other) noexcept;

  // Empty when there is no file to remove.
  bool empty() const { return path_.empty(); }
  const std::string& path() const { return path_; }
  // Renames the file over `target` (a path from the same directory); 0, or
  // the errno of the failed rename, after which the file is still removed.
  int rename_over(const std::string& target);

 private:
  friend FileDescriptor create_beside(int dirfd, const std::string& target, TemporaryName& name,
                                      int& error);
  void remove();

  int dirfd_ = -1;
  std::string path_;
  FileDescriptor lock_;  // holds the flock that tells a sweep the file is in use
  int signal_handle_ = -1;
};

// Creates an empty file for writing beside `target` (a path from `dirfd`)
// under a name nothing else uses, after removing the stale ones of the same
// target. `dirfd` must stay open while the name lives. On failure nothing is
// open, `name` is empty and `error` holds the errno (EEXIST when no free name
// was found).
FileDescriptor create_beside(int dirfd, const std::string& target, TemporaryName& name, int& error);

// Removes the stale temporary files of `target` (a path from `dirfd`), as
// create_beside does first; for a target that is written in place this time.
// 0, or the errno of a directory that cannot be read.
int remove_stale_beside(int dirfd, const std::string& target);

// Whose old file may be replaced.
enum class OldFile {
  writable,  // only one the program may write, as an open for writing needs
  any,       // the program's own file, remade on every run, whoever left it
};

// Why an old file is refused, beside the errno: what the errno alone would
// not tell.
enum class Refusal {
  none,
  link,         // a symbolic link, while paths are guarded (ELOOP)
  not_regular,  // a device or a pipe, while paths are guarded (EACCES)
  read_only,    // its owner's write bit is clear (EACCES)
  directory,    // the directory takes no new file: the errno is about it
  owner_kept,   // its owner cannot be given to a new file (EPERM)
};

// The refusal in words ("is a symbolic link; ..."), or null where the errno
// says it.
const char* refusal_text(Refusal refusal);

// A file put in place of an old one whole, as the user names it:
//   - an old file is replaced only when its owner's write bit is set, whoever
//     runs the program, and (OldFile::writable) when the program may write it;
//   - a directory of that name is refused (EISDIR);
//   - an old file that is a symbolic link is replaced where it lies, and the
//     link stays; while paths are guarded it is refused instead (ELOOP);
//   - an old file that is no regular file (a device, a pipe) cannot be renamed
//     over and is written in place, as it always was; while paths are guarded
//     it is refused (EACCES);
//   - the new file keeps the old one's permission bits, but never a setuid,
//     setgid or sticky bit, and its owner: one that cannot be given the old
//     file's owner is refused (EPERM) and the old file stays, unless the file
//     is the program's own (OldFile::any), remade whoever left it.
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  Replacement(Replacement&&) = default;
  Replacement& operator=(Replacement&&) = default;

  // Opens the new file for `path`: 0, or the errno of what stops it, and then
  // refusal() says why when the errno alone would mislead.
  int begin(const std::string& path, OldFile old_file);
  // The same for `name` in directory `dir`, already opened by the caller.
  int begin_at(FileDescriptor dir, std::string name, OldFile old_file);
  // Why begin refused an old file, when the errno alone would mislead.
  Refusal refusal() const { return refusal_; }
  // What would stop begin_at for `name` in directory `dirfd`, changing
  // nothing: 0, or the errno, and then `refusal` as refusal() gives it.
  static int check_at(int dirfd, const std::string& name, OldFile old_file, Refusal& refusal);

  // The new file, open for writing.
  const FileDescriptor& file() const { return file_; }
  // The new file, for a writer that closes it itself (and then puts it in
  // place without finish).
  FileDescriptor take_file() { return std::move(file_); }
  // Whether the bytes go straight into the old file (a device, a pipe).
  bool in_place() const { return temp_.empty(); }
  // Writes the new file out (synced to the disk when asked) and closes it:
  // 0 or the errno.
  int finish(bool sync);
  // Renames it over the old file (after finish); with `sync`, the rename
  // itself reaches the disk with the directory. 0 or the errno.
  int put_in_place(bool sync);
  // The directory synced to the disk, with the renames made in it: 0 or the
  // errno.
  int sync_directory() const;
  // The directory the new file is made in (open while this lives), and the
  // old file's name there: for a writer that puts a pair of files in place
  // and may have to take the first one back.
  int directory() const { return dir_.get(); }
  const std::string& name() const { return name_; }

 private:
  // The new file removed again after a failure; returns `err`.
  int given_up(int err);

  FileDescriptor dir_;
  std::string name_;
  TemporaryName temp_;  // removed before dir_ closes
  FileDescriptor file_;
  Refusal refusal_ = Refusal::none;
};

}  // namespace tsc
