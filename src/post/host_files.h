#pragma once
// The host's file system as a run uses it: every file tsc-post reads, writes,
// replaces, lists or locks goes through here, and every failure comes out as
// the StepFailure of the step that asked.
//
// The board's user can change anything in the board's tree, so every path is
// opened by the rule of shared/guarded_path.h: below a drive root or the
// program directory no component is followed through a symbolic link, and
// nothing is read, written or replaced through a link as its last name. What
// tsc-post reads from the board must be a regular file, opened without waiting
// (a pipe in its place would hold the run and its lock for ever).
//
// A file is put in place of another so that a reader at any moment sees the
// old file or the new one, never a part of either: the new bytes go to a
// temporary file made with O_EXCL beside the target, are written out (and,
// where asked, synced to the disk), and the temporary file is renamed over the
// target. On any failure the target is untouched and the temporary file gone.
//
// Each step that writes has a check beside it that says, without changing
// anything, what would stop it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/file_descriptor.h"
#include "shared/temporary_file.h"

namespace tsc::post {

enum class Durability {
  rename_only,     // a file rebuilt on every run anyway
  synced_to_disk,  // what callers are shown: the data and the rename reach the disk
};

// Replaces `target` with a copy of `source` (both full paths). An existing
// target keeps its permission bits (never a setuid, setgid or sticky bit)
// and its owner; one whose owner a new file cannot be given is refused.
// A target that is a symbolic link, a directory, no regular file, read-only
// (its owner's write bit clear, whoever runs tsc-post) or not writable is
// refused; a source that already is the target is left as it is.
void copy_over(const std::string& source, const std::string& target, const std::string& step,
               Durability durability);

// The same with the bytes given.
void write_over(std::string_view bytes, const std::string& target, const std::string& step,
                Durability durability);

// What would stop copy_over or write_over from replacing `target`, as the
// StepFailure they would throw; nothing is changed. With OldFile::any, what
// would stop the generator from replacing a file of its own (the display
// file) whoever left it.
void check_replaceable(const std::string& target, const std::string& step,
                       OldFile old_file = OldFile::writable);

// Copies the board's log `source` into its copy `target` in the program
// directory: the log as it was when its copy began, its size then (a board on
// another node may go on writing it meanwhile), its holes left holes, so that
// a sparse log costs its copy no more of the disk than it costs the board.
// The copy gets no permission the log lacks. Only tsc-post reads that copy,
// and only under its lock, so it is written in place (a rename would have the
// file system flush the whole copy to the disk on every run), and a copy in
// place that fails is cut back to the size it had; a copy that is no plain
// file of one name, one of another user (left by a run of another), or one
// with a setuid, setgid or sticky bit, is replaced instead.
void copy_log(const std::string& source, const std::string& target, const std::string& step);

// A log's copy to be written in place, as copy_log writes it, with the log and
// the copy open and nothing written yet. The copy may be written in one
// thread while the log is read in another: neither touches anything else a
// run holds, nor what the other changes.
class LogCopyInPlace {
 public:
  // Writes the copy; the StepFailure of the step when that fails.
  void write();
  // Up to `size` of the bytes the copy is to hold from `offset` on, read from
  // the log: none past the log's size when it was opened.
  ReadResult read_log(std::uint64_t offset, char* buf, std::size_t size) const;
  // How many bytes the copy is to hold: the log's size when it was opened.
  std::uint64_t size() const { return size_; }

 private:
  friend std::optional<LogCopyInPlace> begin_copy_log(const std::string&, const std::string&,
                                                      const std::string&);
  FileDescriptor from_;
  FileDescriptor to_;
  std::uint64_t size_ = 0;      // the log's, when it was opened
  std::uint64_t old_size_ = 0;  // the copy's, before
  std::string source_;
  std::string target_;
  std::string step_;
};

// copy_log up to its writing in place: the copy to write then. Otherwise (the
// copy replaced, or the log its own copy) the copy is complete, and nothing
// is returned.
std::optional<LogCopyInPlace> begin_copy_log(const std::string& source, const std::string& target,
                                             const std::string& step);

// What would stop copy_log from writing its copy `target`, as the StepFailure
// it would throw; nothing is changed.
void check_log_copy(const std::string& source, const std::string& target, const std::string& step);

// What would stop a run from reading `path` as it reads the board's files (a
// regular file, through no link); its size in bytes. Nothing is changed.
std::uint64_t check_readable(const std::string& path, const std::string& step);

// Where a file tsc-post reads comes from.
enum class Origin {
  board,  // the board's tree, where its user may have planted it: a run
          // started by root reads only one it may (shared/root_run.h)
  ours,   // the generator's display file, made by this run
};

// The whole of a file tsc-post reads, opened as the board's files are, up to
// about `max_bytes`: a result longer than that says that the file is larger.
std::string read_whole(const std::string& path, const std::string& step, std::size_t max_bytes,
                       Origin origin = Origin::board);

// Batch files are a few lines, so anything much larger is not one.
inline constexpr std::size_t kMaxBatchBytes = 64 * 1024;

// The whole batch file; refused when it is larger than a batch file can be.
std::string read_batch_file(const std::string& path, const std::string& step);

// What would stop a run from using `dir` as a directory it works in (a drive
// root, the program directory): it must be one, reached as the run reaches it.
void check_directory(const std::string& dir, const std::string& step);

// What would stop remove_file from removing `path`, which is there.
void check_removable(const std::string& path, const std::string& step);

// `path` with its last component spelt as the directory has it (see
// resolve_dos_name); a directory that cannot be read is the step's failure.
std::string dos_name(const std::string& path, const std::string& step);

// Whether there is an entry at `path` (a link counts: it is refused when read).
bool file_exists(const std::string& path);

// When the entry at `path` was last written, in seconds since 1970; nothing
// when there is none.
std::optional<std::int64_t> last_written(const std::string& path);

// The names in `dir` equal to `name` without regard to case.
std::vector<std::string> entries_named(const std::string& dir, std::string_view name,
                                       const std::string& step);

// Removes the file; false when it was already gone.
bool remove_file(const std::string& path, const std::string& step);

// The directory the program was started in.
std::string current_directory(const std::string& step);

// Makes `dir` the current directory, where the generator works.
void enter_directory(const std::string& dir, const std::string& step);

// A run started as root acts as root only where nobody else can change what
// it opens (shared/root_run.h): it becomes the user who owns the directories
// it works in (`directories`, the program directory) and those on the way to
// the files it opens (`files`), with that user's groups, or it refuses when
// root's directories there are open to others or two users own them. Done
// before any file is opened. Returns "USER, the owner of DIR", or "" when the
// run stays root or was not started by root; a refusal is the StepFailure of
// `step`, with its fix.
std::string become_tree_owner(const std::vector<std::string>& directories,
                              const std::vector<std::string>& files, const std::string& step);

// Runs for one program directory never overlap: each holds an exclusive lock
// on a file there for the whole run, and a run that starts meanwhile waits its
// turn, so a call that ended during a run gets one more run after it.
inline constexpr std::string_view kLockFileName = "TSC-POST.LCK";

// How long a run waits for the lock before it gives up, in seconds: a run
// takes well under one, and the service gives one five minutes in all.
inline constexpr int kLockWaitSeconds = 60;

class RunLock {
 public:
  // Waits until the lock on the file is ours, up to `wait_seconds`; then
  // fails naming the lock and, where the system tells, what holds it. The
  // file is the run's user's alone (0600): only that user (and root) can open
  // it, and so hold its lock; a missing one is made so, and one that another
  // user owns or may open is replaced first by one of the run's own.
  RunLock(const std::string& path, const std::string& step, int wait_seconds = kLockWaitSeconds);

  // What would stop a run from taking the lock, as the StepFailure it would
  // throw, without making the file or waiting: a lock held by what is no run
  // of tsc-post, as far as the system tells. Otherwise what a run would find
  // there, for the check's line.
  static std::string check(const std::string& path, const std::string& step);

 private:
  // Closed with the lock, which lets the next run have it.
  FileDescriptor file_;
};

}  // namespace tsc::post
