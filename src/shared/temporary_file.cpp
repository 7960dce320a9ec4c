#include "shared/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/guarded_path.h"
#include "shared/signal_restore.h"

namespace tsc {
namespace {

constexpr int kAttempts = 100;
constexpr std::size_t kSuffixDigits = 8;
constexpr char kDigits[] = "0123456789abcdef";

std::string random_suffix() {
  static std::random_device device;
  std::string suffix;
  unsigned value = device();
  for (std::size_t i = 0; i < kSuffixDigits; ++i) {
    suffix.push_back(kDigits[value & 15]);
    value >>= 4;
  }
  return suffix;
}

struct Split {
  std::string dir;   // with its slash; "" for a bare name
  std::string base;  // the last component
};

Split split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// ".NAME." and eight lower-case hexadecimal digits.
bool is_temporary_name_of(std::string_view entry, const std::string& base) {
  const std::size_t front = 1 + base.size() + 1;
  if (entry.size() != front + kSuffixDigits) return false;
  if (entry[0] != '.' || entry.substr(1, base.size()) != base || entry[front - 1] != '.') {
    return false;
  }
  for (char c : entry.substr(front)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Removes `entry` of `dir` when it is a regular file of ours that nobody
// holds locked: its maker is gone.
// Removes `entry` of `dir` when it is a regular file of ours that nobody
// holds locked: its maker is gone. A file that cannot be looked at is left for
// a later sweep.
void remove_if_stale(int dir, const char* entry) {
  FileDescriptor fd(uninterrupted([&] {
    return ::openat(dir, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }));
  if (!fd.is_open()) return;
  struct stat held, named;
  if (uninterrupted([&] { return ::fstat(fd.get(), &held); }) != 0 || !S_ISREG(held.st_mode) ||
      held.st_uid != ::geteuid()) {
    return;
  }
  if (uninterrupted([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) return;
  // Still the file that was locked under that name.
  if (uninterrupted([&] { return ::fstatat(dir, entry, &named, AT_SYMLINK_NOFOLLOW); }) != 0 ||
      named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
    return;
  }
  uninterrupted([&] { return ::unlinkat(dir, entry, 0); });
}

// Holds the new file locked: 0; EAGAIN when a sweep took it first (and so
// removed it, or is about to); ENOLCK where the file system takes no flock
// (an NFS mount without its lock manager); another errno when the lock
// cannot be had.
int lock_new_file(const FileDescriptor& fd, FileDescriptor& lock) {
  lock = FileDescriptor(uninterrupted([&] { return ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0); }));
  if (!lock.is_open()) return errno;
  if (uninterrupted([&] { return ::flock(lock.get(), LOCK_EX | LOCK_NB); }) != 0) {
    if (errno == EWOULDBLOCK) return EAGAIN;
    const int err = errno == EOPNOTSUPP ? ENOLCK : errno;
    if (err == ENOLCK) lock.close();
    return err;
  }
  struct stat st;
  if (uninterrupted([&] { return ::fstat(fd.get(), &st); }) != 0) return errno;
  return st.st_nlink > 0 ? 0 : EAGAIN;
}

// Whether a new file may be given to `uid` and `gid`: root may give any;
// anyone else only keeps its own user, in a group it is in.
bool can_give_to(uid_t uid, gid_t gid) {
  if (::geteuid() == 0) return true;
  if (uid != ::geteuid()) return false;
  if (gid == ::getegid()) return true;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(n, 0), gid) != groups.end();
}

// Where a file reached through links lies: the link's own path is kept as the
// place to write only when nothing it names can be found.
std::string through_links(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (uninterrupted([&] { return ::lstat(at.c_str(), &st); }) != 0 || !S_ISLNK(st.st_mode)) {
      return at;
    }
    char target[PATH_MAX];
    const ssize_t n =
        uninterrupted([&] { return ::readlink(at.c_str(), target, sizeof target - 1); });
    if (n <= 0) return at;
    const std::string named(target, static_cast<std::size_t>(n));
    // A link that names a file not made yet: the file is made there.
    at = named.front() == '/' ? named : split(at).dir + named;
  }
  return path;
}

}  // namespace

TemporaryName::~TemporaryName() {
  remove();
}

TemporaryName::TemporaryName(TemporaryName&& other) noexcept
    : dirfd_(other.dirfd_),
      path_(std::exchange(other.path_, {})),
      lock_(std::move(other.lock_)),
      signal_handle_(std::exchange(other.signal_handle_, -1)) {}

TemporaryName& TemporaryName::operator=(TemporaryName&& other) noexcept {
  if (this != &other) {
    remove();
    dirfd_ = other.dirfd_;
    path_ = std::exchange(other.path_, {});
    lock_ = std::move(other.lock_);
    signal_handle_ = std::exchange(other.signal_handle_, -1);
  }
  return *this;
}

void TemporaryName::remove() {
  if (path_.empty()) return;
  SignalsHeld held;
  uninterrupted([&] { return ::unlinkat(dirfd_, path_.c_str(), 0); });
  let_go_on_signal(std::exchange(signal_handle_, -1));
  path_.clear();
  lock_.close();
}

int TemporaryName::rename_over(const std::string& target) {
  SignalsHeld held;
  if (uninterrupted([&] { return ::renameat(dirfd_, path_.c_str(), dirfd_, target.c_str()); }) !=
      0) {
    return errno;
  }
  let_go_on_signal(std::exchange(signal_handle_, -1));
  path_.clear();
  lock_.close();
  return 0;
}

int remove_stale_beside(int dirfd, const std::string& target) {
  const Split s = split(target);
  FileDescriptor dir(uninterrupted([&] {
    return ::openat(dirfd, s.dir.empty() ? "." : s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }));
  if (!dir.is_open()) return errno;
  std::vector<std::string> stale;
  const int err = for_each_entry(dir.get(), [&](std::string_view entry) {
    if (is_temporary_name_of(entry, s.base)) stale.emplace_back(entry);
  });
  if (err != 0) return err;
  for (const std::string& entry : stale) remove_if_stale(dir.get(), entry.c_str());
  return 0;
}

FileDescriptor create_beside(int dirfd, const std::string& target, TemporaryName& name,
                             int& error) {
  name = TemporaryName();
  error = remove_stale_beside(dirfd, target);
  if (error != 0) return FileDescriptor();
  const Split s = split(target);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string path = s.dir + "." + s.base + "." + random_suffix();
    // A signal between the file's making and its handing to the handler
    // waits until the handler knows it.
    SignalsHeld held;
    FileDescriptor fd(uninterrupted([&] {
      return ::openat(dirfd, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
    }));
    if (!fd.is_open()) {
      error = errno;
      if (error != EEXIST) break;
      continue;
    }
    name.dirfd_ = dirfd;
    name.path_ = path;
    name.signal_handle_ = remove_on_signal(dirfd, path);
    error = lock_new_file(fd, name.lock_);
    if (error == EAGAIN) {
      // A sweep of another run took it for a stale one: leave it to that run.
      name.path_.clear();
      let_go_on_signal(std::exchange(name.signal_handle_, -1));
      name.lock_.close();
      error = EEXIST;
      continue;
    }
    // Where the file system takes no flock, no sweep can tell a live file
    // from a stale one, and so none removes it: it is used unlocked, and
    // goes on every way out as ever.
    if (error == ENOLCK) error = 0;
    if (error != 0) break;  // the file goes with `name`
    error = 0;
    return fd;
  }
  name = TemporaryName();
  return FileDescriptor();
}

int Replacement::begin(const std::string& path, OldFile old_file) {
  int err = 0;
  if (paths_guarded()) {
    PlaceInDirectory place = open_parent_guarded(path, err);
    if (!place.dir.is_open()) return err;
    return begin_at(std::move(place.dir), std::move(place.name), old_file);
  }
  // A device or a pipe is written as it always was: it cannot be renamed over.
  struct stat st;
  if (uninterrupted([&] { return ::stat(path.c_str(), &st); }) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISDIR(st.st_mode)) {
    file_ = FileDescriptor::open(path, O_WRONLY | O_TRUNC, 0666, &err);
    return err;
  }
  const std::string where = through_links(path);
  const Split s = split(where);
  FileDescriptor dir =
      FileDescriptor::open(s.dir.empty() ? "." : s.dir, O_RDONLY | O_DIRECTORY, 0, &err);
  if (!dir.is_open()) return err;
  return begin_at(std::move(dir), s.base, old_file);
}

const char* refusal_text(Refusal refusal) {
  switch (refusal) {
    case Refusal::none:
    case Refusal::directory:
      return nullptr;
    case Refusal::link:
      return "is a symbolic link; nothing is written through it";
    case Refusal::not_regular:
      return "is not a regular file";
    case Refusal::read_only:
      return "is read-only (its owner's write bit is clear); it is kept as it is";
    case Refusal::owner_kept:
      return "belongs to another user, and a new file could not be given to that user; it is "
             "kept as it is";
  }
  return nullptr;
}

int Replacement::check_at(int dirfd, const std::string& name, OldFile old_file, Refusal& refusal) {
  refusal = Refusal::none;
  struct stat old;
  if (uninterrupted([&] { return ::fstatat(dirfd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW); }) !=
      0) {
    if (errno != ENOENT) return errno;
  } else if (S_ISLNK(old.st_mode)) {
    refusal = Refusal::link;
    return ELOOP;
  } else if (S_ISDIR(old.st_mode)) {
    return EISDIR;
  } else if (!S_ISREG(old.st_mode)) {
    refusal = Refusal::not_regular;
    return EACCES;
  } else if ((old.st_mode & S_IWUSR) == 0) {
    refusal = Refusal::read_only;
    return EACCES;
  } else if (old_file == OldFile::writable &&
             uninterrupted([&] { return ::faccessat(dirfd, name.c_str(), W_OK, AT_EACCESS); }) !=
                 0) {
    return errno;
  } else if (old_file == OldFile::writable && !can_give_to(old.st_uid, old.st_gid)) {
    refusal = Refusal::owner_kept;
    return EPERM;
  }
  // The new file is made in the directory.
  if (uninterrupted([&] { return ::faccessat(dirfd, ".", W_OK | X_OK, AT_EACCESS); }) != 0) {
    refusal = Refusal::directory;
    return errno;
  }
  return 0;
}

int Replacement::begin_at(FileDescriptor dir, std::string name, OldFile old_file) {
  dir_ = std::move(dir);
  name_ = std::move(name);
  const int dirfd = dir_.get();
  if (int err = check_at(dirfd, name_, old_file, refusal_)) return err;
  struct stat old;
  const bool exists = uninterrupted([&] {
                        return ::fstatat(dirfd, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW);
                      }) == 0;
  // An old file that cannot be looked at would lose its permission bits.
  if (!exists && errno != ENOENT) return errno;
  int err = 0;
  file_ = create_beside(dirfd, name_, temp_, err);
  if (!file_.is_open()) return err;
  if (!exists) return 0;
  // The board and its sysop keep the access they had to the old file, but a
  // setuid, setgid or sticky bit never comes with it: the old file may be a
  // second name of a program that a new file must not become.
  if (uninterrupted([&] { return ::fchmod(file_.get(), old.st_mode & 0777); }) != 0) {
    return given_up(errno);
  }
  if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) return 0;
  if (uninterrupted([&] { return ::fchown(file_.get(), old.st_uid, old.st_gid); }) == 0) return 0;
  // A file of one's own is remade whoever left it; anyone else's keeps its
  // owner, or stays as it is (a page that only its web server may read must
  // not become root's).
  if (old_file == OldFile::any) return 0;
  err = errno;
  refusal_ = Refusal::owner_kept;
  return given_up(err);
}

int Replacement::given_up(int err) {
  file_.close();
  temp_ = TemporaryName();
  return err;
}

int Replacement::finish(bool sync) {
  if (sync && !in_place() && uninterrupted([&] { return ::fsync(file_.get()); }) != 0) {
    return errno;
  }
  return file_.close();
}

int Replacement::put_in_place(bool sync) {
  if (in_place()) return 0;
  if (int err = temp_.rename_over(name_)) return err;
  return sync ? sync_directory() : 0;
}

int Replacement::sync_directory() const {
  if (in_place()) return 0;
  return uninterrupted([&] { return ::fsync(dir_.get()); }) == 0 ? 0 : errno;
}

}  // namespace tsc
