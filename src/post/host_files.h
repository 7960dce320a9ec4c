#pragma once
// The host's file system as a run uses it: every file tsc-post reads, writes,
// replaces, lists or locks goes through here, and every failure comes out as
// the StepFailure of the step that asked.
//
// A file is put in place of another so that a reader at any moment sees the
// old file or the new one, never a part of either: the new bytes go to a
// temporary file made with O_EXCL beside the target, are written out (and,
// where asked, synced to the disk), and the temporary file is renamed over the
// target. On any failure the target is untouched and the temporary file gone.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shared/file_descriptor.h"

namespace tsc::post {

enum class Durability {
  rename_only,     // a file rebuilt on every run anyway
  synced_to_disk,  // what callers are shown: the data and the rename reach the disk
};

// Replaces `target` with a copy of `source` (both full paths). An existing
// target keeps its permission bits and, where the system allows, its owner.
// A target that is a symbolic link, a directory, or not writable is refused;
// a source that already is the target is left as it is.
void copy_over(const std::string& source, const std::string& target, const std::string& step,
               Durability durability);

// The same with the bytes given.
void write_over(std::string_view bytes, const std::string& target, const std::string& step,
                Durability durability);

// Batch files are a few lines, so anything much larger is not one.
inline constexpr std::size_t kMaxBatchBytes = 64 * 1024;

// The whole batch file; refused when it is larger than a batch file can be.
std::string read_batch_file(const std::string& path, const std::string& step);

// Whether there is a file at `path` (a link: whether what it names exists).
bool file_exists(const std::string& path);

// The names in `dir` equal to `name` without regard to case.
std::vector<std::string> entries_named(const std::string& dir, std::string_view name,
                                       const std::string& step);

// Removes the file; false when it was already gone.
bool remove_file(const std::string& path, const std::string& step);

// The directory the program was started in.
std::string current_directory(const std::string& step);

// Makes `dir` the current directory, where the generator works.
void enter_directory(const std::string& dir, const std::string& step);

// Runs for one program directory never overlap: each holds an exclusive lock
// on a file there for the whole run, and a run that starts meanwhile waits its
// turn, so a call that ended during a run gets one more run after it.
inline constexpr std::string_view kLockFileName = "TSC-POST.LCK";

class RunLock {
 public:
  // Waits until the lock on the file (made if missing) is ours.
  RunLock(const std::string& path, const std::string& step);

 private:
  // Closed with the lock, which lets the next run have it.
  FileDescriptor file_;
};

}  // namespace tsc::post
