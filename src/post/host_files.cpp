#include "post/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>

#include "post/steps.h"
#include "shared/ascii_case.h"
#include "shared/dos_file.h"
#include "shared/guarded_path.h"
#include "shared/path_text.h"
#include "shared/temporary_file.h"

namespace tsc::post {
namespace {

constexpr std::size_t kChunk = 256 * 1024;
// As much as one copy_file_range call is asked for; the kernel takes less.
constexpr std::size_t kKernelChunk = 1 << 30;

struct Source {
  FileDescriptor fd;
  struct stat st {};
};

// A file tsc-post reads from the board: a regular one, opened without waiting.
Source open_source(const std::string& path, const std::string& step) {
  Source source;
  int err = 0;
  source.fd = open_guarded(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, err);
  if (!source.fd.is_open()) fail_with_errno(step, path, err);
  if (uninterrupted([&] { return fstat(source.fd.get(), &source.st); }) != 0) {
    fail_with_errno(step, path, errno);
  }
  if (S_ISDIR(source.st.st_mode)) fail_with_errno(step, path, EISDIR);
  if (!S_ISREG(source.st.st_mode)) {
    throw StepFailure(Failure::not_regular, step, path,
                      "is not a regular file (a pipe or a device); nothing is read");
  }
  if (int err = stop_non_blocking(source.fd.get())) fail_with_errno(step, path, err);
  return source;
}

// Errors that say the kernel cannot copy between these two files itself (an
// older kernel, another file system, a sandbox that forbids the call).
bool kernel_cannot_copy(int err) {
  return err == EXDEV || err == ENOSYS || err == EINVAL || err == EOPNOTSUPP || err == EPERM ||
         err == EBADF;
}

bool is_write_error(int err) {
  return err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS;
}

// Copies the rest of `from` to `to` from their current offsets, but no more
// than `limit` bytes: by the kernel where it can, read and write otherwise.
// Returns the bytes copied.
std::uint64_t copy_bytes(const FileDescriptor& from, const FileDescriptor& to,
                         const std::string& source, const std::string& target,
                         const std::string& step, std::uint64_t limit = UINT64_MAX) {
  std::uint64_t copied = 0;
  while (copied < limit) {
    const auto ask =
        static_cast<std::size_t>(std::min<std::uint64_t>(kKernelChunk, limit - copied));
    const ssize_t n = uninterrupted(
        [&] { return copy_file_range(from.get(), nullptr, to.get(), nullptr, ask, 0); });
    if (n == 0) return copied;
    if (n > 0) {
      copied += static_cast<std::uint64_t>(n);
      continue;
    }
    if (kernel_cannot_copy(errno)) break;
    fail_with_errno(step, is_write_error(errno) ? target : source, errno);
  }
  // A buffer of its own: the last log's copy may be written in a thread.
  std::vector<char> room(kChunk);
  char* const buf = room.data();
  while (copied < limit) {
    const ReadResult got =
        from.read(buf, static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, limit - copied)));
    if (got.error != 0) fail_with_errno(step, source, got.error);
    if (got.count == 0) return copied;
    if (int err = to.write_all(std::string_view(buf, got.count))) {
      fail_with_errno(step, target, err);
    }
    copied += got.count;
  }
  return copied;
}

// The target's directory (opened by the guard's rule), its name there, and
// what the entry is now.
struct Target {
  PlaceInDirectory place;
  uid_t dir_owner = 0;
  bool exists = false;
  struct stat old {};
};

Target look_at_target(const std::string& target, const std::string& step) {
  Target t;
  int err = 0;
  t.place = open_parent_guarded(target, err);
  if (!t.place.dir.is_open()) fail_on_directory(step, directory_of(target), err);
  struct stat dir;
  if (fstat(t.place.dir.get(), &dir) == 0) t.dir_owner = dir.st_uid;
  t.exists = uninterrupted([&] {
               return fstatat(t.place.dir.get(), t.place.name.c_str(), &t.old, AT_SYMLINK_NOFOLLOW);
             }) == 0;
  if (!t.exists && errno != ENOENT) fail_with_errno(step, target, errno);
  return t;
}

// Why `target`, in the directory `t` looked at, cannot be replaced: `err` and
// the refusal of Replacement.
[[noreturn]] void refused(const Target& t, const std::string& step, const std::string& target,
                          int err, Refusal refusal) {
  Failure kind = failure_of_errno(err);
  switch (refusal) {
    case Refusal::none:
      fail_with_errno(step, target, err);
    case Refusal::directory:
      // Kept from it, the run names the directory and whose it is: its owner
      // can give it away, or let it be written. (A read-only file system
      // names the file, with the directory to add to a service's sandbox.)
      if (err != EACCES && err != EPERM) fail_with_errno(step, target, err);
      kind = t.dir_owner == geteuid() ? Failure::directory_not_writable : Failure::not_owner;
      throw StepFailure(kind, step, directory_of(target), errno_reason(target, err), err);
    case Refusal::link:
      kind = Failure::link;
      break;
    case Refusal::not_regular:
      kind = Failure::not_regular;
      break;
    case Refusal::read_only:
      kind = Failure::read_only_file;
      break;
  }
  throw StepFailure(kind, step, target, refusal_text(refusal), err);
}

void replace(Target t, const std::string& target, const std::string& step, Durability durability,
             OldFile old_file, const std::function<void(const FileDescriptor&)>& fill) {
  const bool synced = durability == Durability::synced_to_disk;
  Replacement replacement;
  if (int err = replacement.begin_at(std::move(t.place.dir), t.place.name, old_file)) {
    refused(t, step, target, err, replacement.refusal());
  }
  fill(replacement.file());
  if (int err = replacement.finish(synced)) fail_with_errno(step, target, err);
  if (int err = replacement.put_in_place(synced)) fail_with_errno(step, target, err);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void copy_over(const std::string& source, const std::string& target, const std::string& step,
               Durability durability) {
  Source from = open_source(source, step);
  Target t = look_at_target(target, step);
  if (t.exists && same_file(t.old, from.st)) {
    // The screen is the generator's own file: it is in place already.
    if (durability == Durability::synced_to_disk &&
        uninterrupted([&] { return fsync(from.fd.get()); }) != 0) {
      fail_with_errno(step, target, errno);
    }
    return;
  }
  replace(std::move(t), target, step, durability, OldFile::writable,
          [&](const FileDescriptor& to) { copy_bytes(from.fd, to, source, target, step); });
}

void write_over(std::string_view bytes, const std::string& target, const std::string& step,
                Durability durability) {
  replace(look_at_target(target, step), target, step, durability, OldFile::writable,
          [&](const FileDescriptor& to) {
            if (int err = to.write_all(bytes)) fail_with_errno(step, target, err);
          });
}

void check_replaceable(const std::string& target, const std::string& step, OldFile old_file) {
  const Target t = look_at_target(target, step);
  Refusal refusal = Refusal::none;
  if (int err = Replacement::check_at(t.place.dir.get(), t.place.name, old_file, refusal)) {
    refused(t, step, target, err, refusal);
  }
}

namespace {

// A copy of the log that is a plain file of one name, which the run may
// write, is written in place; any other is replaced.
bool copy_written_in_place(const Target& t) {
  return t.exists && S_ISREG(t.old.st_mode) && t.old.st_nlink == 1 && (t.old.st_mode & S_IWUSR);
}

}  // namespace

void LogCopyInPlace::write() {
  const std::uint64_t written = copy_bytes(from_, to_, source_, target_, step_, size_);
  if (old_size_ > written &&
      uninterrupted([&] { return ftruncate(to_.get(), static_cast<off_t>(written)); }) != 0) {
    fail_with_errno(step_, target_, errno);
  }
  if (int err = to_.close()) fail_with_errno(step_, target_, err);
}

ReadResult LogCopyInPlace::read_log(std::uint64_t offset, char* buf, std::size_t size) const {
  if (offset >= size_) return {};
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
  const ssize_t n =
      uninterrupted([&] { return pread(from_.get(), buf, size, static_cast<off_t>(offset)); });
  if (n < 0) return {0, errno};
  return {static_cast<std::size_t>(n), 0};
}

std::optional<LogCopyInPlace> begin_copy_log(const std::string& source, const std::string& target,
                                             const std::string& step) {
  Source from = open_source(source, step);
  Target t = look_at_target(target, step);
  // The board's log may be the program directory's own copy already.
  if (t.exists && same_file(t.old, from.st)) return std::nullopt;
  const int dirfd = t.place.dir.get();
  if (int err = remove_stale_beside(dirfd, t.place.name)) {
    fail_with_errno(step, directory_of(target), err);
  }
  const auto size = static_cast<std::uint64_t>(from.st.st_size);
  if (copy_written_in_place(t)) {
    FileDescriptor to(uninterrupted([&] {
      return openat(dirfd, t.place.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }));
    struct stat now;
    if (to.is_open() && uninterrupted([&] { return fstat(to.get(), &now); }) == 0 &&
        same_file(now, t.old)) {
      LogCopyInPlace copy;
      copy.from_ = std::move(from.fd);
      copy.to_ = std::move(to);
      copy.size_ = size;
      copy.old_size_ = static_cast<std::uint64_t>(now.st_size);
      copy.source_ = source;
      copy.target_ = target;
      copy.step_ = step;
      return copy;
    }
  }
  // A copy left by a run of another user is replaced all the same.
  replace(std::move(t), target, step, Durability::rename_only, OldFile::any,
          [&](const FileDescriptor& to) { copy_bytes(from.fd, to, source, target, step, size); });
  return std::nullopt;
}

void copy_log(const std::string& source, const std::string& target, const std::string& step) {
  if (std::optional<LogCopyInPlace> copy = begin_copy_log(source, target, step)) copy->write();
}

void check_log_copy(const std::string& source, const std::string& target, const std::string& step) {
  const Target t = look_at_target(target, step);
  // What is wrong with the source itself is check_readable's to say.
  int err = 0;
  const FileDescriptor from = open_guarded(source, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, err);
  struct stat st;
  if (t.exists && from.is_open() && uninterrupted([&] { return fstat(from.get(), &st); }) == 0 &&
      same_file(t.old, st)) {
    return;
  }
  const int dirfd = t.place.dir.get();
  if (copy_written_in_place(t) && uninterrupted([&] {
                                    return faccessat(dirfd, t.place.name.c_str(), W_OK, AT_EACCESS);
                                  }) == 0) {
    return;
  }
  Refusal refusal = Refusal::none;
  if (int err = Replacement::check_at(dirfd, t.place.name, OldFile::any, refusal)) {
    refused(t, step, target, err, refusal);
  }
}

std::uint64_t check_readable(const std::string& path, const std::string& step) {
  return static_cast<std::uint64_t>(open_source(path, step).st.st_size);
}

std::string read_whole(const std::string& path, const std::string& step, std::size_t max_bytes) {
  Source file = open_source(path, step);
  std::string bytes;
  if (int err = file.fd.read_to_end(bytes, max_bytes)) fail_with_errno(step, path, err);
  return bytes;
}

std::string read_batch_file(const std::string& path, const std::string& step) {
  std::string bytes = read_whole(path, step, kMaxBatchBytes);
  if (bytes.size() > kMaxBatchBytes) {
    throw StepFailure(Failure::too_large, step, path, "is far larger than a batch file");
  }
  return bytes;
}

void check_directory(const std::string& dir, const std::string& step) {
  int err = 0;
  const FileDescriptor fd = open_guarded(dir, O_PATH | O_DIRECTORY, 0, err);
  if (!fd.is_open()) fail_on_directory(step, dir, err);
}

void check_removable(const std::string& path, const std::string& step) {
  int err = 0;
  const PlaceInDirectory place = open_parent_guarded(path, err);
  if (!place.dir.is_open()) fail_with_errno(step, directory_of(path), err);
  struct stat st;
  if (uninterrupted([&] {
        return fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
      }) != 0) {
    fail_with_errno(step, path, errno);
  }
  // unlinkat without AT_REMOVEDIR removes no directory.
  if (S_ISDIR(st.st_mode)) fail_with_errno(step, path, EISDIR);
  if (uninterrupted([&] { return faccessat(place.dir.get(), ".", W_OK | X_OK, AT_EACCESS); }) !=
      0) {
    fail_with_errno(step, path, errno);
  }
}

std::string dos_name(const std::string& path, const std::string& step) {
  int err = 0;
  std::string found = resolve_dos_name(path, err);
  if (err != 0) fail_with_errno(step, directory_of(path), err);
  return found;
}

bool file_exists(const std::string& path) {
  int err = 0;
  const PlaceInDirectory place = open_parent_guarded(path, err);
  struct stat st;
  return place.dir.is_open() &&
         uninterrupted([&] {
           return fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
         }) == 0;
}

std::vector<std::string> entries_named(const std::string& dir, std::string_view name,
                                       const std::string& step) {
  int err = 0;
  const FileDescriptor fd = open_guarded(dir, O_RDONLY | O_DIRECTORY, 0, err);
  if (!fd.is_open()) fail_with_errno(step, dir, err);
  std::vector<std::string> names;
  err = for_each_entry(fd.get(), [&](std::string_view entry) {
    if (equal_ignoring_case(entry, name)) names.emplace_back(entry);
  });
  if (err != 0) fail_with_errno(step, dir, err);
  return names;
}

bool remove_file(const std::string& path, const std::string& step) {
  int err = 0;
  const PlaceInDirectory place = open_parent_guarded(path, err);
  if (!place.dir.is_open()) fail_with_errno(step, directory_of(path), err);
  if (uninterrupted([&] { return unlinkat(place.dir.get(), place.name.c_str(), 0); }) == 0) {
    return true;
  }
  if (errno != ENOENT) fail_with_errno(step, path, errno);
  return false;
}

std::optional<std::int64_t> last_written(const std::string& path) {
  int err = 0;
  const PlaceInDirectory place = open_parent_guarded(path, err);
  struct stat st;
  if (!place.dir.is_open() ||
      fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

std::string current_directory(const std::string& step) {
  std::vector<char> buf(4096);
  while (uninterrupted([&] { return getcwd(buf.data(), buf.size()); }) == nullptr) {
    if (errno != ERANGE) fail_with_errno(step, ".", errno);
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

void enter_directory(const std::string& dir, const std::string& step) {
  int err = 0;
  const FileDescriptor fd = open_guarded(dir, O_PATH | O_DIRECTORY, 0, err);
  if (!fd.is_open()) fail_with_errno(step, dir, err);
  if (uninterrupted([&] { return fchdir(fd.get()); }) != 0) fail_with_errno(step, dir, errno);
}

std::string become_program_dir_owner(const std::string& program_dir, const std::string& step) {
  if (geteuid() != 0) return "";
  int err = 0;
  const FileDescriptor dir = open_guarded(program_dir, O_PATH | O_DIRECTORY, 0, err);
  if (!dir.is_open()) fail_with_errno(step, program_dir, err);
  struct stat st;
  if (uninterrupted([&] { return fstat(dir.get(), &st); }) != 0) {
    fail_with_errno(step, program_dir, errno);
  }
  if (st.st_uid == 0) return "";
  // The user's own groups, as a login or the service's User= gives them; a
  // user the system has no entry for gets the directory's group alone.
  const passwd* user = getpwuid(st.st_uid);
  const std::string name = user != nullptr ? user->pw_name : "uid " + std::to_string(st.st_uid);
  const gid_t gid = user != nullptr ? user->pw_gid : st.st_gid;
  const bool groups_set =
      user != nullptr ? initgroups(user->pw_name, gid) == 0 : setgroups(0, nullptr) == 0;
  if (!groups_set || setresgid(gid, gid, gid) != 0 ||
      setresuid(st.st_uid, st.st_uid, st.st_uid) != 0) {
    throw StepFailure(Failure::cannot_become_owner, step, program_dir,
                      "cannot run as its owner, " + name + ": " + std::strerror(errno));
  }
  return name;
}

namespace {

constexpr int kLockFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// The lock file, opened (with O_CREAT in `flags`, made) for its lock alone;
// not open when it is missing and was not to be made.
FileDescriptor open_lock_file(const std::string& path, const std::string& step, int flags) {
  int err = 0;
  FileDescriptor file = open_guarded(path, flags, 0666, err);
  if (!file.is_open()) {
    if (err == ENOENT && (flags & O_CREAT) == 0) return file;
    fail_with_errno(step, path, err);
  }
  struct stat st;
  if (uninterrupted([&] { return fstat(file.get(), &st); }) != 0)
    fail_with_errno(step, path, errno);
  if (!S_ISREG(st.st_mode)) {
    throw StepFailure(Failure::not_regular, step, path, "is not a regular file");
  }
  return file;
}

}  // namespace

RunLock::RunLock(const std::string& path, const std::string& step)
    : file_(open_lock_file(path, step, kLockFlags | O_CREAT)) {
  if (uninterrupted([&] { return flock(file_.get(), LOCK_EX); }) != 0) {
    fail_with_errno(step, path, errno);
  }
}

bool RunLock::check(const std::string& path, const std::string& step) {
  const FileDescriptor file = open_lock_file(path, step, kLockFlags);
  if (!file.is_open()) {
    // A run makes it: its directory must take a new file.
    int err = 0;
    const PlaceInDirectory place = open_parent_guarded(path, err);
    if (!place.dir.is_open()) fail_with_errno(step, directory_of(path), err);
    if (uninterrupted([&] { return faccessat(place.dir.get(), ".", W_OK | X_OK, AT_EACCESS); }) !=
        0) {
      fail_with_errno(step, path, errno);
    }
    return false;
  }
  // Taken and let go at once, so a run that comes meanwhile hardly waits.
  if (uninterrupted([&] { return flock(file.get(), LOCK_EX | LOCK_NB); }) == 0) return false;
  if (errno == EWOULDBLOCK) return true;
  fail_with_errno(step, path, errno);
}

}  // namespace tsc::post
