/*
 * Translates full DOS paths to Linux paths over a table of 26 drive roots. add_drive fills the
 * table and keeps each root absolute and without a trailing slash, except "/" itself. map_dos_path
 * relies on that when it walks the path one component at a time, looking each up in the directory
 * resolved so far. Problems come back as text for the caller to put into its message.
 */
#include "post/drive_map.h"

#include <cstring>
#include <vector>

#include "shared/ascii_case.h"
#include "shared/dos_file.h"

namespace tsc::post {
namespace {

bool is_letter(char c) {
  char u = upper_ascii(c);
  return u >= 'A' && u <= 'Z';
}

bool has_drive(std::string_view path) {
  return path.size() >= 2 && is_letter(path[0]) && path[1] == ':';
}

MappedPath no_path(std::string problem) {
  MappedPath mapped;
  mapped.problem = std::move(problem);
  return mapped;
}

// The one mapped drive's index, or -1 when there are none or several.
int only_drive(const DriveMap& map) {
  int found = -1;
  for (int i = 0; i < 26; ++i) {
    if (map.roots[i].empty()) continue;
    if (found >= 0) return -1;
    found = i;
  }
  return found;
}

}  // namespace

std::string add_drive(DriveMap& map, std::string_view setting) {
  // At least three characters are required, so the directory has one or more and root[0] below
  // exists.
  if (setting.size() < 3 || !is_letter(setting[0]) || setting[1] != '=') {
    return "a drive is given as LETTER=DIRECTORY, such as C=/srv/dosbox/c";
  }
  std::string root(setting.substr(2));
  if (root[0] != '/')
    return "the directory of drive " + std::string(1, setting[0]) + ": is not a full Linux path";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string& slot = map.roots[upper_ascii(setting[0]) - 'A'];
  // A second setting for a letter is refused even when it names the same directory, and the first
  // one stays in force.
  if (!slot.empty()) return "drive " + std::string(1, upper_ascii(setting[0])) + ": is given twice";
  slot = root;
  return "";
}

PathKind path_kind(std::string_view path) {
  if (!path.empty() && path[0] == '/') return PathKind::linux_path;
  if (!path.empty() && path[0] == '\\') return PathKind::dos_path;
  // The slash after the colon is what makes the path full: "C:/BBS" counts as a DOS path, but "C:"
  // and "C:BBS" don't. "/BBS" was already taken as a Linux path above.
  if (has_drive(path) && path.size() > 2 && (path[2] == '\\' || path[2] == '/')) {
    return PathKind::dos_path;
  }
  return PathKind::other;
}

MappedPath map_dos_path(const DriveMap& map, std::string_view dos_path) {
  if (path_kind(dos_path) != PathKind::dos_path) {
    return no_path("is not a full DOS path such as C:\\BBS");
  }
  int drive = -1;
  if (has_drive(dos_path)) {
    drive = upper_ascii(dos_path[0]) - 'A';
    dos_path.remove_prefix(2);
    if (map.roots[drive].empty()) {
      return no_path(std::string("drive ") + static_cast<char>('A' + drive) +
                     ": has no --drive setting");
    }
  } else {
    drive = only_drive(map);
    if (drive < 0) return no_path("names no drive, and not exactly one --drive is given");
  }

  const std::string& root = map.roots[drive];
  std::vector<std::string> found;  // each component as spelt on the host
  std::size_t start = 0;
  // The last component sets start to size + 1, which ends the loop. In "\BBS\DISP" the part before
  // the first backslash is empty and skipped, then BBS and DISP are looked up in turn.
  while (start <= dos_path.size()) {
    std::size_t end = dos_path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = dos_path.size();
    std::string_view part = dos_path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!found.empty()) found.pop_back();  // DOS stays at the root
      continue;
    }
    std::string dir = root == "/" ? "" : root;
    for (const std::string& name : found) dir += "/" + name;
    int err = 0;
    std::string resolved = resolve_dos_name(dir + "/" + std::string(part), err);
    if (err != 0)
      return no_path((dir.empty() ? "/" : dir) + " cannot be read: " + std::strerror(err));
    // Keeps just the name as the host spells it. With dir "/srv/c" and resolved "/srv/c/Bbs", the
    // cut at 7 leaves "Bbs"; for the root "/" dir is empty and the cut is at 1.
    found.push_back(resolved.substr(dir.size() + 1));
  }
  MappedPath mapped;
  mapped.ok = true;
  mapped.path = root;
  for (const std::string& name : found) {
    if (mapped.path.back() != '/') mapped.path += "/";
    mapped.path += name;
  }
  return mapped;
}

}  // namespace tsc::post
