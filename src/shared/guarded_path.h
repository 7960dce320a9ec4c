#pragma once
// Paths in a tree another user can change. The board's user can plant a
// symbolic link, or swap a directory for one, anywhere in the board's tree; a
// program that works there (tsc-post, run by the service or by the sysop as
// root) must not be led outside it by one.
//
// So, once a program guards its paths, the directories the sysop named are
// anchors, each opened once and held: every later open below one starts from
// that descriptor, so a directory swapped afterwards changes nothing. The
// roots (the drive roots) are taken as the system finds them; the directory
// the program works in (the program directory) is opened without following a
// link, from its root's descriptor when it lies below one. Below an anchor no
// component of a path is followed through a link: the kernel's openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where it has it (Linux 5.6 and later,
// when the sandbox allows the call), else a walk that opens each component
// with O_NOFOLLOW. A path below no anchor is in a place the sysop chose
// outside the board's tree: its directory is taken as the system finds it,
// and only the file itself must not be a link.
//
// "." and ".." are taken by name, as DOS takes them, before anything is opened
// (BBS/../DISP is DISP), so no ".." ever climbs out of an anchor.
//
// A process that is root opens nothing by this rule through a directory that
// someone else can change (see shared/root_run.h): the walk looks at each
// directory it passes and refuses with EPERM.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "shared/file_descriptor.h"

namespace tsc {

enum class Resolver {
  kernel,  // openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS
  walk,    // one openat with O_NOFOLLOW for each component
};

// The kernel's way when this kernel and its sandbox let the program use it
// (asked once), the walk otherwise.
Resolver usable_resolver();

// Opens `below`, a relative path, from directory `dirfd` without following a
// symbolic link in any component, the last one included; a ".." component is
// refused. The descriptor (close-on-exec), or -1 with errno set: ELOOP for a
// link on the way, EXDEV for "..", EPERM (as root) for a directory on the way
// that someone other than root can change.
int open_beneath(int dirfd, std::string_view below, int flags, mode_t mode, Resolver resolver);

// The path with "." and ".." taken by name and repeated slashes made one;
// ".." at the root stays at the root, and a relative path keeps the ".." that
// climb above its start.
std::string taken_by_name(std::string_view path);

// From now on this process opens its files by the guard's rule; `roots` and
// `work_dir` are full paths, opened here once each. The DOS file layer then
// opens every file through open_guarded and replaces every file it writes
// whole, never in place.
void guard_paths(std::vector<std::string> roots, const std::string& work_dir = "");
// Back to the system's own rule, for a test that guarded its paths a while.
void stop_guarding_paths();
// Whether paths are guarded.
bool paths_guarded();

// Opens `path` by the guard's rule (with no anchors guarded, every path is
// below none):
//   - below an anchor: from the anchor's descriptor, without links;
//   - a relative path: from the current directory, without links;
//   - elsewhere: its directory as the system finds it, the file not a link.
// On failure nothing is open and `err` holds the errno; 0 otherwise.
FileDescriptor open_guarded(const std::string& path, int flags, mode_t mode, int& err);

struct PlaceInDirectory {
  FileDescriptor dir;  // the directory, open for reading
  std::string name;    // the last component of the path
};

// The directory that holds `path`, opened by the same rule, and the name of
// the path's last component there. The directory of a bare name is the
// current one.
PlaceInDirectory open_parent_guarded(const std::string& path, int& err);

// A directory a program passes on its way to a file, as it finds it.
struct DirectoryOnTheWay {
  std::string path;
  struct stat st;
  bool holds_file;  // the file is made or opened in it (else it is only passed)
};

// The directories on the way to `path` (a full path; a file, or with
// `is_directory` a directory the program works in, which then holds its
// files): below an anchor, the anchor and each directory beneath it, as
// open_guarded reaches them; elsewhere every directory from "/" down, links
// followed where they lie, and a link that is the file itself followed to
// where its file lies. The list ends where a directory is missing.
std::vector<DirectoryOnTheWay> directories_on_the_way(const std::string& path, bool is_directory);

}  // namespace tsc
