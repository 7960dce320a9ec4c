/*
 * Turns an errno into the DOS wording, with a closer look at the directory when an open finds
 * nothing.
 */
#include "shared/dos_error_text.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "shared/run_time_stop.h"

namespace tsc {

const char* dos_error_text(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EISDIR:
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
  // ENOENT covers a missing file and a missing directory alike, so only then is the directory
  // checked.
  if (err != ENOENT) return dos_error_text(err);
  const std::size_t slash = path.rfind('/');
  // The slash is kept, so "/a" checks "/" and not an empty name; a bare name checks the current
  // directory.
  const std::string dir =
      slash == std::string_view::npos ? "." : std::string(path.substr(0, slash + 1));
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "Path not found";
  return kFileNotFound;
}

}  // namespace tsc
