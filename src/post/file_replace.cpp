/*
 * Puts new contents in place of a target file by way of a temporary file in the same directory.
 * copy_over and write_over both look the target up with open_target and hand replace a function
 * that fills the temporary file, from an open source or from bytes in memory. The target's
 * directory stays open throughout, and the temporary file is made, renamed and removed relative to
 * that descriptor. Every failure is thrown, and the destructors of OpenFd and TempEntry then do
 * the cleaning up.
 */
#include "post/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>

#include "post/step_failure.h"
#include "shared/write_all.h"

namespace tsc::post {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// A descriptor closed when it goes out of scope.
struct OpenFd {
  int fd = -1;
  ~OpenFd() {
    if (fd >= 0) ::close(fd);
  }
};

// The temporary file, removed unless it has been renamed into place.
struct TempEntry {
  // An empty name means that there is nothing to remove: it is so before the file is made and
  // again after the rename. The directory descriptor is borrowed and must outlive this object.
  int dirfd = -1;
  std::string name;
  ~TempEntry() {
    if (!name.empty()) unlinkat(dirfd, name.c_str(), 0);
  }
};

std::string random_suffix() {
  static std::random_device device;
  static const char digits[] = "0123456789abcdef";
  std::string suffix;
  unsigned value = device();
  // Eight digits of four bits each use up 32 bits of the value, lowest bits first: 0x2f gives
  // "f2000000".
  for (int i = 0; i < 8; ++i) {
    suffix.push_back(digits[value & 15]);
    value >>= 4;
  }
  return suffix;
}

void refuse_unsafe_target(int dirfd, const std::string& name, const std::string& target,
                          const std::string& step, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) {
    throw StepFailure(step, target, "is a symbolic link; nothing is written through it");
  }
  if (S_ISDIR(st.st_mode)) fail_with_errno(step, target, EISDIR);
  if (!S_ISREG(st.st_mode)) throw StepFailure(step, target, "is not a regular file");
  // Replacing a file needs write permission on its directory only, so without this check a file
  // that the user may not write would be replaced all the same. AT_EACCESS asks for the effective
  // user.
  if (faccessat(dirfd, name.c_str(), W_OK, AT_EACCESS) != 0) fail_with_errno(step, target, errno);
}

int make_temp(int dirfd, const std::string& name, const std::string& target,
              const std::string& step, std::string& temp_name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_name = "." + name + ".tsc-post-" + random_suffix();
    // O_EXCL makes the call fail when the name is taken, even by a link, so an existing file is
    // never opened here. That case alone is tried again with a new suffix.
    int fd = openat(dirfd, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      throw StepFailure(
          step, target,
          std::string("no temporary file can be made beside it: ") + std::strerror(errno));
    }
  }
  throw StepFailure(step, target, "no free name for a temporary file beside it");
}

// The board and its sysop keep the access they had to the old file.
void keep_mode_and_owner(int fd, const struct stat& old) {
  // The mask keeps the permission bits with the set-id and sticky bits, and drops the file type. A
  // failure here does not stop the replacement.
  if (fchmod(fd, old.st_mode & 07777) != 0) return;
  if (old.st_uid == geteuid() && old.st_gid == getegid()) return;
  // Only root may give a file away; anyone else's file stays as it was made.
  if (fchown(fd, old.st_uid, old.st_gid) != 0) return;
}

void copy_bytes(int from, int to, const std::string& source, const std::string& target,
                const std::string& step) {
  char buf[kChunk];
  for (;;) {
    ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_with_errno(step, source, errno);
    if (n == 0) return;
    // write_all returns an error number, or 0 when all is written, so read errors name the source
    // and write errors the target.
    if (int err = write_all(to, std::string_view(buf, static_cast<std::size_t>(n)))) {
      fail_with_errno(step, target, err);
    }
  }
}

// The target's directory, its entry there, and what the entry is now.
struct Target {
  OpenFd dirfd;
  std::string name;
  bool exists = false;
  struct stat old {};
};

void open_target(const std::string& target, const std::string& step, Target& t) {
  // The target must hold a slash, as a full path does. "/a/b" splits into "/a" and "b", and "/b"
  // into "/" and "b".
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == 0 ? "/" : target.substr(0, slash);
  t.name = target.substr(slash + 1);
  t.dirfd.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (t.dirfd.fd < 0) fail_with_errno(step, dir, errno);
  // A link is looked at itself, not what it points to, so that refuse_unsafe_target can see it. A
  // missing entry is no error: the target is then simply new.
  t.exists = fstatat(t.dirfd.fd, t.name.c_str(), &t.old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!t.exists && errno != ENOENT) fail_with_errno(step, target, errno);
}

void replace(Target& t, const std::string& target, const std::string& step, Durability durability,
             const std::function<void(int)>& fill) {
  if (t.exists) refuse_unsafe_target(t.dirfd.fd, t.name, target, step, t.old);
  // Declared before the descriptor, so on a throw the file is closed first and removed after. The
  // name is filled in only once make_temp has succeeded; until then there is no file of ours to
  // remove.
  TempEntry temp{t.dirfd.fd, ""};
  std::string temp_name;
  OpenFd to{make_temp(t.dirfd.fd, t.name, target, step, temp_name)};
  temp.name = temp_name;
  if (t.exists) keep_mode_and_owner(to.fd, t.old);
  fill(to.fd);
  if (durability == Durability::synced_to_disk && fsync(to.fd) != 0) {
    fail_with_errno(step, target, errno);
  }
  const int fd = to.fd;
  // The destructor must not close the number a second time, as it may belong to another file by
  // then.
  to.fd = -1;
  // Closed before the rename, so that a write error reported only at close still leaves the old
  // target in place.
  if (::close(fd) != 0 && errno != EINTR) fail_with_errno(step, target, errno);
  if (renameat(t.dirfd.fd, temp.name.c_str(), t.dirfd.fd, t.name.c_str()) != 0) {
    fail_with_errno(step, target, errno);
  }
  // After the rename the temporary name no longer belongs to this run, so the destructor must
  // leave it alone.
  temp.name.clear();
  // The rename itself reaches the disk with the directory.
  if (durability == Durability::synced_to_disk) fsync(t.dirfd.fd);
}

}  // namespace

void copy_over(const std::string& source, const std::string& target, const std::string& step,
               Durability durability) {
  OpenFd from{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (from.fd < 0) fail_with_errno(step, source, errno);
  struct stat src;
  if (fstat(from.fd, &src) != 0) fail_with_errno(step, source, errno);
  if (S_ISDIR(src.st_mode)) fail_with_errno(step, source, EISDIR);

  Target t;
  open_target(target, step, t);
  // The board's log may be the program directory's own copy already.
  if (t.exists && t.old.st_dev == src.st_dev && t.old.st_ino == src.st_ino) return;
  replace(t, target, step, durability,
          [&](int to) { copy_bytes(from.fd, to, source, target, step); });
}

void write_over(std::string_view bytes, const std::string& target, const std::string& step,
                Durability durability) {
  Target t;
  open_target(target, step, t);
  replace(t, target, step, durability, [&](int to) {
    if (int err = write_all(to, bytes)) fail_with_errno(step, target, err);
  });
}

}  // namespace tsc::post
