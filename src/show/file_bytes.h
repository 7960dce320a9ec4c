#pragma once
// Whole files in and out, with the reason for a failure in words the sysop
// reads on standard error.

#include <string>
#include <string_view>

namespace tsc::show {

struct FileResult {
  bool ok = false;
  std::string bytes;   // what was read
  std::string reason;  // why it failed, e.g. "No such file or directory"
};

// The whole file at `path`; refused when it is too large for a display file
// (see show/publication.h).
FileResult read_display_file(const std::string& path);

// Puts a file of `bytes` in place of the file at `path` whole: written beside
// it, synced and renamed over it, so that a web server or an art viewer reading
// it meanwhile gets the old file or the new one; on a failure the old one stays
// (see Replacement in shared/temporary_file.h for links, devices and pipes).
FileResult write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace tsc::show
