#pragma once
// Whole files in and out for tsc-show. A file that cannot be read or written
// is a FileFailure (shared/file_failure.h), with the reason in words the
// sysop reads on standard error.

#include <string>
#include <string_view>

namespace tsc::show {

// The whole file at `path`; refused when it is too large for a display file
// (see show/publication.h).
std::string read_display_file(const std::string& path);

// Puts a file of `bytes` in place of the file at `path` whole: written beside
// it, synced and renamed over it, so that a web server or an art viewer reading
// it meanwhile gets the old file or the new one; on a failure the old one stays
// (see Replacement in shared/temporary_file.h for links, devices and pipes).
void write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace tsc::show
