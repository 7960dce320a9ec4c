#include "shared/guarded_path.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tsc {
namespace {

std::vector<std::string> g_anchors;
bool g_guarded = false;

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

int open_by_walk(int dirfd, std::string_view below, int flags, mode_t mode) {
  const std::vector<std::string_view> parts = components(below);
  if (parts.empty())
    return uninterrupted([&] { return ::openat(dirfd, ".", flags | O_CLOEXEC, mode); });
  FileDescriptor here;
  int at = dirfd;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string name(parts[i]);
    if (name == ".") continue;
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

// The anchor that holds `path` (taken by name) and the rest below it; false
// when none does.
bool split_at_anchor(const std::string& path, std::string& anchor, std::string& rest) {
  for (const std::string& a : g_anchors) {
    if (path == a) {
      anchor = a;
      rest.clear();
      return true;
    }
    const std::string front = a == "/" ? a : a + "/";
    if (path.compare(0, front.size(), front) == 0) {
      anchor = a;
      rest = path.substr(front.size());
      return true;
    }
  }
  return false;
}

FileDescriptor opened(int fd, int& err) {
  err = fd < 0 ? errno : 0;
  return FileDescriptor(fd);
}

}  // namespace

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
  if (resolver == Resolver::kernel) return open_with_openat2(dirfd, below, flags, mode);
  return open_by_walk(dirfd, below, flags, mode);
}

std::string taken_by_name(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> kept;
  for (std::string_view part : components(path)) {
    if (part == ".") continue;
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
  if (out.empty()) out = ".";
  return out;
}

void guard_paths(std::vector<std::string> anchors) {
  g_anchors.clear();
  for (const std::string& anchor : anchors) g_anchors.push_back(taken_by_name(anchor));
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
  std::string anchor, rest;
  if (split_at_anchor(named, anchor, rest)) {
    if (rest.empty()) {
      return opened(uninterrupted([&] { return ::open(anchor.c_str(), flags | O_CLOEXEC, mode); }),
                    err);
    }
    FileDescriptor top(
        uninterrupted([&] { return ::open(anchor.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (!top.is_open()) return opened(-1, err);
    return opened(open_beneath(top.get(), rest, flags, mode, resolver), err);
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
  return place;
}

}  // namespace tsc
