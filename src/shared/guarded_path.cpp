#include "shared/guarded_path.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "shared/root_run.h"

namespace tsc {
namespace {

// A directory the sysop named, opened once.
struct Anchor {
  std::string path;  // taken by name
  FileDescriptor dir;
  int error = 0;  // why it did not open
};

std::vector<Anchor> g_anchors;
bool g_guarded = false;

// The parts are views into `path`, whose text must outlive them. Empty parts are dropped: "a//b/"
// gives "a" and "b".
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

bool has_dot_dot(std::string_view path) {
  for (std::string_view part : components(path)) {
    if (part == "..") return true;
  }
  return false;
}

int open_with_openat2(int dirfd, std::string_view below, int flags, mode_t mode) {
  const std::string path = below.empty() ? std::string(".") : std::string(below);
  open_how how{};
  // RESOLVE_NO_SYMLINKS covers the last component too; O_NOFOLLOW with O_PATH
  // would instead open a link itself.
  how.flags = static_cast<unsigned long long>((flags & ~O_NOFOLLOW) | O_CLOEXEC);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  for (;;) {
    const long fd = uninterrupted(
        [&] { return ::syscall(SYS_openat2, dirfd, path.c_str(), &how, sizeof how); });
    // EAGAIN: a rename elsewhere raced the lookup; it is safe to look again.
    if (fd < 0 && errno == EAGAIN) continue;
    return static_cast<int>(fd);
  }
}

// Whether `name` in `dirfd` is a symbolic link: the cause of an ENOTDIR when a
// directory was asked for, or of a link opened itself by O_PATH.
bool is_link(int dirfd, const std::string& name) {
  struct stat st;
  return uninterrupted([&] { return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) ==
             0 &&
         S_ISLNK(st.st_mode);
}

// As root: false (and errno EPERM) when someone other than root can change
// the directory `dirfd`, which holds the file opened next or is passed.
bool passable_as_root(int dirfd, bool holds_file) {
  struct stat st;
  if (uninterrupted([&] { return ::fstatat(dirfd, "", &st, AT_EMPTY_PATH); }) != 0) return false;
  if (only_root_can_change(st, holds_file)) return true;
  errno = EPERM;
  return false;
}

// `as_root`: looks at each directory on the way as passable_as_root does.
int open_by_walk(int dirfd, std::string_view below, int flags, mode_t mode, bool as_root) {
  const std::vector<std::string_view> parts = components(below);
  if (parts.empty())
    return uninterrupted([&] { return ::openat(dirfd, ".", flags | O_CLOEXEC, mode); });
  FileDescriptor here;
  int at = dirfd;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string name(parts[i]);
    if (name == ".") continue;
    if (as_root && !passable_as_root(at, false)) return -1;
    FileDescriptor next(uninterrupted(
        [&] { return ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (!next.is_open()) {
      const int err = errno == ENOTDIR && is_link(at, name) ? ELOOP : errno;
      errno = err;
      return -1;
    }
    here = std::move(next);
    at = here.get();
  }
  // A directory opened is only passed on the way: what it holds is looked at
  // where it is written (open_parent_guarded).
  if (as_root && !passable_as_root(at, (flags & O_DIRECTORY) == 0)) return -1;
  const std::string last(parts.back());
  const int fd = uninterrupted(
      [&] { return ::openat(at, last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode); });
  if (fd < 0) {
    const int err = errno == ENOTDIR && is_link(at, last) ? ELOOP : errno;
    errno = err;
    return -1;
  }
  if ((flags & O_PATH) != 0) {
    struct stat st;
    if (uninterrupted([&] { return ::fstat(fd, &st); }) == 0 && S_ISLNK(st.st_mode)) {
      ::close(fd);
      errno = ELOOP;
      return -1;
    }
  }
  return fd;
}

// The deepest anchor that holds `path` (taken by name), and the rest below
// it; null when none does.
const Anchor* anchor_of(const std::string& path, std::string& rest) {
  const Anchor* found = nullptr;
  for (const Anchor& a : g_anchors) {
    if (found != nullptr && a.path.size() <= found->path.size()) continue;
    const std::string front = a.path == "/" ? a.path : a.path + "/";
    if (path == a.path) {
      found = &a;
      rest.clear();
    } else if (path.compare(0, front.size(), front) == 0) {
      found = &a;
      rest = path.substr(front.size());
    }
  }
  return found;
}

// The anchor's directory opened again with `flags`: the same directory.
int reopen_anchor(const Anchor& anchor, int flags, mode_t mode) {
  if (!anchor.dir.is_open()) {
    errno = anchor.error;
    return -1;
  }
  return uninterrupted([&] { return ::openat(anchor.dir.get(), ".", flags | O_CLOEXEC, mode); });
}

Anchor opened_anchor(const std::string& path, bool follow_link) {
  Anchor anchor;
  anchor.path = taken_by_name(path);
  std::string rest;
  const Anchor* root = follow_link ? nullptr : anchor_of(anchor.path, rest);
  int fd = -1;
  if (root != nullptr && !rest.empty()) {
    // Opened before the run's user is chosen, from what these directories
    // are (see directories_on_the_way): no link followed, nothing refused.
    if (root->dir.is_open()) {
      fd = has_dot_dot(rest) ? (errno = EXDEV, -1)
                             : open_by_walk(root->dir.get(), rest, O_PATH | O_DIRECTORY, 0, false);
    } else {
      errno = root->error;
    }
  } else {
    const int how = O_PATH | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
    fd = uninterrupted([&] { return ::open(anchor.path.c_str(), how); });
    if (fd < 0 && errno == ENOTDIR && !follow_link && is_link(AT_FDCWD, anchor.path)) {
      errno = ELOOP;
    }
  }
  anchor.error = fd < 0 ? errno : 0;
  anchor.dir = FileDescriptor(fd);
  return anchor;
}

// Must directly follow the failed call, while errno is still its own; it also runs before the
// caller's directory descriptors are closed.
FileDescriptor opened(int fd, int& err) {
  err = fd < 0 ? errno : 0;
  return FileDescriptor(fd);
}

}  // namespace

// The trial runs once, on the first call. Any failure of it, an unknown system call or a refusal
// by a sandbox, selects the walk.
Resolver usable_resolver() {
  static const Resolver found = [] {
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
    if (fd < 0) return Resolver::walk;
    ::close(static_cast<int>(fd));
    return Resolver::kernel;
  }();
  return found;
}

int open_beneath(int dirfd, std::string_view below, int flags, mode_t mode, Resolver resolver) {
  if (has_dot_dot(below) || (!below.empty() && below.front() == '/')) {
    errno = EXDEV;
    return -1;
  }
  // Root looks at each directory on the way, as only the walk can.
  const bool as_root = ::geteuid() == 0;
  if (resolver == Resolver::kernel && !as_root) return open_with_openat2(dirfd, below, flags, mode);
  return open_by_walk(dirfd, below, flags, mode, as_root);
}

std::string taken_by_name(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> kept;
  for (std::string_view part : components(path)) {
    if (part == ".") continue;
    // Only a real name can be cancelled: "a/../../b" drops a, keeps the second ".." and becomes
    // "../b".
    if (part == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
      continue;
    }
    // At the root ".." is the root; above a relative start it stays.
    if (part == ".." && absolute) continue;
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += "/";
    out += kept[i];
  }
  // The result is never empty ("a/.." gives "."), so open_guarded may look at its first character.
  if (out.empty()) out = ".";
  return out;
}

void guard_paths(std::vector<std::string> roots, const std::string& work_dir) {
  g_anchors.clear();
  for (const std::string& root : roots) g_anchors.push_back(opened_anchor(root, true));
  if (!work_dir.empty()) {
    Anchor work = opened_anchor(work_dir, false);
    g_anchors.push_back(std::move(work));
  }
  g_guarded = true;
}

void stop_guarding_paths() {
  g_anchors.clear();
  g_guarded = false;
}

bool paths_guarded() {
  return g_guarded;
}

FileDescriptor open_guarded(const std::string& path, int flags, mode_t mode, int& err) {
  const std::string named = taken_by_name(path);
  const Resolver resolver = usable_resolver();
  if (named.front() != '/')
    return opened(open_beneath(AT_FDCWD, named, flags, mode, resolver), err);
  std::string rest;
  if (const Anchor* anchor = anchor_of(named, rest)) {
    if (rest.empty()) return opened(reopen_anchor(*anchor, flags, mode), err);
    if (!anchor->dir.is_open()) return opened((errno = anchor->error, -1), err);
    return opened(open_beneath(anchor->dir.get(), rest, flags, mode, resolver), err);
  }
  if (named == "/") {
    return opened(uninterrupted([&] { return ::open("/", flags | O_CLOEXEC, mode); }), err);
  }
  const std::size_t slash = named.rfind('/');
  const std::string dir = slash == 0 ? "/" : named.substr(0, slash);
  FileDescriptor parent(
      uninterrupted([&] { return ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!parent.is_open()) return opened(-1, err);
  return opened(open_beneath(parent.get(), named.substr(slash + 1), flags, mode, resolver), err);
}

PlaceInDirectory open_parent_guarded(const std::string& path, int& err) {
  const std::string named = taken_by_name(path);
  PlaceInDirectory place;
  const std::size_t slash = named.rfind('/');
  std::string dir;
  if (slash == std::string::npos) {
    dir = ".";
    place.name = named;
  } else {
    dir = slash == 0 ? "/" : named.substr(0, slash);
    place.name = named.substr(slash + 1);
  }
  place.dir = open_guarded(dir, O_RDONLY | O_DIRECTORY, 0, err);
  // The file is made or replaced in it.
  if (place.dir.is_open() && ::geteuid() == 0 && !passable_as_root(place.dir.get(), true)) {
    err = errno;
    place.dir.close();
  }
  return place;
}

namespace {

constexpr int kMaxLinkHops = 40;

struct Walk {
  std::vector<DirectoryOnTheWay> found;
  int hops = 0;
};

// Records the directory `fd` at `path`; false when it cannot be looked at.
bool record(Walk& walk, int fd, const std::string& path, bool holds_file) {
  DirectoryOnTheWay d{path, {}, holds_file};
  if (uninterrupted([&] { return ::fstatat(fd, "", &d.st, AT_EMPTY_PATH); }) != 0) return false;
  walk.found.push_back(d);
  return true;
}

std::string joined(const std::string& dir, std::string_view name) {
  return dir == "/" ? "/" + std::string(name) : dir + "/" + std::string(name);
}

// Walks from "/" down the components of `path`, as the system resolves
// them: a link is followed where it lies, ".." is the directory above the
// one reached. With `is_directory` the last component is a directory that
// holds files; otherwise it is the file, followed when it is a link.
void walk_from_root(Walk& walk, const std::string& path, bool is_directory) {
  std::vector<std::string> todo;
  for (std::string_view part : components(path)) todo.emplace_back(part);
  std::vector<FileDescriptor> dirs;
  std::vector<std::string> names;
  dirs.emplace_back(uninterrupted([] { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  names.emplace_back("/");
  if (!dirs.back().is_open()) return;
  const auto holds_next = [&] { return !is_directory && todo.size() == 1; };
  if (!record(walk, dirs.back().get(), "/", todo.empty() || holds_next())) return;
  while (!todo.empty()) {
    const std::string name = todo.front();
    todo.erase(todo.begin());
    if (name == ".") continue;
    if (name == "..") {
      if (dirs.size() > 1) {
        dirs.pop_back();
        names.pop_back();
      }
      continue;
    }
    const int at = dirs.back().get();
    struct stat st;
    if (uninterrupted([&] { return ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) != 0) {
      return;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++walk.hops > kMaxLinkHops) return;
      std::string target(PATH_MAX, '\0');
      const ssize_t n = uninterrupted(
          [&] { return ::readlinkat(at, name.c_str(), target.data(), target.size()); });
      if (n <= 0) return;
      target.resize(static_cast<std::size_t>(n));
      std::vector<std::string> more;
      for (std::string_view part : components(target)) more.emplace_back(part);
      todo.insert(todo.begin(), more.begin(), more.end());
      if (target.front() == '/') {
        dirs.resize(1);
        names.resize(1);
      }
      continue;
    }
    // The file itself: the walk has reached the directory that holds it.
    if (todo.empty() && !is_directory) return;
    if (!S_ISDIR(st.st_mode)) return;
    FileDescriptor next(uninterrupted(
        [&] { return ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (!next.is_open()) return;
    const std::string here = joined(names.back(), name);
    if (!record(walk, next.get(), here, todo.empty() || holds_next())) return;
    dirs.push_back(std::move(next));
    names.push_back(here);
  }
}

// Below an anchor: the anchor and each directory beneath it, no link followed.
void walk_from_anchor(Walk& walk, const Anchor& anchor, const std::string& rest,
                      bool is_directory) {
  if (!anchor.dir.is_open()) return;
  std::vector<std::string_view> parts = components(rest);
  if (!is_directory && !parts.empty()) parts.pop_back();
  if (!record(walk, anchor.dir.get(), anchor.path, parts.empty())) return;
  FileDescriptor here;
  int at = anchor.dir.get();
  std::string path = anchor.path;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string name(parts[i]);
    FileDescriptor next(uninterrupted(
        [&] { return ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (!next.is_open()) return;
    path = joined(path, name);
    if (!record(walk, next.get(), path, i + 1 == parts.size())) return;
    here = std::move(next);
    at = here.get();
  }
}

}  // namespace

std::vector<DirectoryOnTheWay> directories_on_the_way(const std::string& path, bool is_directory) {
  Walk walk;
  std::string full = path;
  if (full.empty() || full.front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
    full = joined(cwd, path);
  }
  std::string rest;
  if (const Anchor* anchor = g_guarded ? anchor_of(taken_by_name(full), rest) : nullptr) {
    walk_from_anchor(walk, *anchor, rest, is_directory);
  } else {
    walk_from_root(walk, full, is_directory);
  }
  return walk.found;
}

}  // namespace tsc
