#pragma once
// A file written whole beside the one it is to replace and then renamed over
// it, so that a reader at any moment sees the old file or the new one, never a
// part of either. Until it is put in place, the new file is removed again on
// every path out.

#include <string>

#include "shared/file_descriptor.h"

namespace tsc {

// The name of such a file, removed when the owner goes unless it was renamed
// into place.
class TemporaryName {
 public:
  TemporaryName() = default;
  // `path` is taken from directory `dirfd` (AT_FDCWD: the current one).
  TemporaryName(int dirfd, std::string path) : dirfd_(dirfd), path_(std::move(path)) {}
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
  int dirfd_ = -1;
  std::string path_;
};

// Creates an empty file for writing beside `target` (a path from `dirfd`)
// under a name nothing else uses: "." and the target's name, a dot and eight
// random hexadecimal digits. On failure nothing is open, `name` is empty and
// `error` holds the errno (EEXIST when no free name was found).
FileDescriptor create_beside(int dirfd, const std::string& target, TemporaryName& name, int& error);

}  // namespace tsc
