#pragma once
// Putting a file in place of another so that a reader at any moment sees the
// old file or the new one, never a part of either: the new bytes go to a
// temporary file made with O_EXCL beside the target, are written out (and,
// where asked, synced to the disk), and the temporary file is renamed over the
// target. On any failure the target is untouched and the temporary file gone.

#include <string>
#include <string_view>

namespace tsc::post {

enum class Durability {
  rename_only,     // a file rebuilt on every run anyway
  synced_to_disk,  // what callers are shown: the data and the rename reach the disk
};

// Replaces `target` with a copy of `source` (both full paths). An existing
// target keeps its permission bits and, where the system allows, its owner.
// A target that is a symbolic link, a directory, or not writable is refused;
// a source that already is the target is left as it is. Failures are thrown
// as StepFailure of `step`.
void copy_over(const std::string& source, const std::string& target, const std::string& step,
               Durability durability);

// The same with the bytes given.
void write_over(std::string_view bytes, const std::string& target, const std::string& step,
                Durability durability);

}  // namespace tsc::post
