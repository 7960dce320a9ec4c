/*
 * Finds the directory entry a name means whatever its case by scanning one directory; the
 * directory part itself is used as spelled.
 */
#include "shared/dos_name.h"

#include <dirent.h>

#include "shared/ascii_case.h"

namespace tsc {
namespace {

struct Split {
  std::string dir;     // "." for a bare name
  std::string base;    // the last component
  std::string prefix;  // what goes before a found entry ("" for a bare name)
};

// For "D/a.txt" dir and prefix are both "D/", slash kept, so "/x" is looked up in "/".
Split split(std::string_view name) {
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(name), ""};
  std::string dir(name.substr(0, slash + 1));
  return {dir, std::string(name.substr(slash + 1)), dir};
}

}  // namespace

std::string resolve_dos_name(std::string_view name) {
  Split s = split(name);
  if (s.base.empty() || s.base == "." || s.base == "..") return std::string(name);
  DIR* dir = opendir(s.dir.c_str());
  if (dir == nullptr) return std::string(name);
  std::string best;
  bool exact = false;
  while (dirent* e = readdir(dir)) {
    std::string_view entry(e->d_name);
    if (entry == s.base) {
      exact = true;
      break;
    }
    // Directory order is arbitrary, so the least match is kept, and the scan goes on in case the
    // exact spelling follows.
    if (equal_ignoring_case(entry, s.base) && (best.empty() || entry < best)) best = entry;
  }
  closedir(dir);
  if (exact || best.empty()) return std::string(name);
  return s.prefix + best;
}

}  // namespace tsc
