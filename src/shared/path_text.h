#pragma once
// The parts of a path as text, for messages and for the names a file is
// shown under; nothing here looks at the file system.

#include <string>

namespace tsc {

// The directory that holds `path`: "/srv/c/BBS" of "/srv/c/BBS/HELLO9.BBS",
// "/" of "/HELLO9.BBS", "." of a bare name.
inline std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The last component of `path`: "HELLO9.BBS" of "/srv/c/BBS/HELLO9.BBS".
inline std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tsc
