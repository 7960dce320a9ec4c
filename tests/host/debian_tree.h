#pragma once
// The Debian system the container boots: the host's own release, its minimal
// base with systemd and what a sysop's host has beside the board (sudo,
// inotify-tools), without recommends. It is bootstrapped from Debian's
// packages once per package list and kept as an archive under the build
// directory; each container unpacks a fresh copy of it.

#include <string>

namespace tsc::test {

struct DebianBase {
  std::string archive;  // the tar of the tree, when there is one
  std::string problem;  // why there is none: the bootstrap's own last words
};

// The archive for this package list, made first when there is none. One
// process makes it while the others wait for it.
DebianBase debian_base();

// Where the container tests keep what they make: under the build directory.
std::string container_work_dir();

}  // namespace tsc::test
