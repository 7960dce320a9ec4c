#pragma once
// Where the board's DOS drives are on the Linux host, and the Linux path of a
// path as the board sees it. DOS names ignore case, so every component is
// looked up in its directory without regard to case (the exact spelling wins).

#include <array>
#include <string>
#include <string_view>

namespace tsc::post {

struct DriveMap {
  std::array<std::string, 26> roots;  // by letter A..Z; empty: not mapped
};

// Adds "C=/srv/dosbox/c". Returns what is wrong with the setting, or "" when
// it is taken.
std::string add_drive(DriveMap& map, std::string_view setting);

enum class PathKind {
  linux_path,  // begins with "/"
  dos_path,    // "C:\..." or "\..."
  other,       // relative, or a drive-relative "C:BBS"
};

PathKind path_kind(std::string_view path);

struct MappedPath {
  bool ok = false;
  std::string path;     // the Linux path when ok
  std::string problem;  // why the path has none otherwise
};

// The Linux path of a full DOS path. A path without a drive letter is on the
// drive the board runs from, which is known only when one drive is mapped.
// "/" separates components as a backslash does; "." and ".." are taken as
// DOS takes them; components that do not exist are kept as written, so a file
// not made yet gets its name.
MappedPath map_dos_path(const DriveMap& map, std::string_view dos_path);

}  // namespace tsc::post
