#include "post/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "post/steps.h"
#include "shared/ascii_case.h"
#include "shared/dos_file.h"
#include "shared/guarded_path.h"
#include "shared/message_line.h"
#include "shared/path_text.h"
#include "shared/root_run.h"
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

// A file tsc-post reads: a regular one, opened without waiting; from the
// board, one a run started by root may read (shared/root_run.h).
Source open_source(const std::string& path, const std::string& step, Origin origin) {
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
  if (origin == Origin::board) {
    const std::string refused = refused_source(source.st);
    if (!refused.empty()) throw StepFailure(Failure::not_ones_own, step, path, refused, EPERM);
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

// These errors can only come from the side written to, so copy_bytes names the target for them and
// the source for the rest.
bool is_write_error(int err) {
  return err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS;
}

// Writes every byte of `bytes` at `offset` of `to`, whatever the kernel takes
// at a time.
void write_at(const FileDescriptor& to, std::string_view bytes, off_t offset,
              const std::string& target, const std::string& step) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = uninterrupted([&] {
      return pwrite(to.get(), bytes.data() + done, bytes.size() - done,
                    offset + static_cast<off_t>(done));
    });
    if (put <= 0) fail_with_errno(step, target, put < 0 ? errno : EIO);
    done += static_cast<std::size_t>(put);
  }
}

// Copies `length` bytes at `offset` of `from` to the same place in `to`: by
// the kernel where it can, read and write otherwise. Returns the bytes
// copied, fewer only where `from` ends sooner.
std::uint64_t copy_range(const FileDescriptor& from, const FileDescriptor& to, std::uint64_t offset,
                         std::uint64_t length, const std::string& source, const std::string& target,
                         const std::string& step) {
  std::uint64_t copied = 0;
  while (copied < length) {
    auto in = static_cast<off_t>(offset + copied);
    auto out = in;
    const auto ask =
        static_cast<std::size_t>(std::min<std::uint64_t>(kKernelChunk, length - copied));
    const ssize_t n =
        uninterrupted([&] { return copy_file_range(from.get(), &in, to.get(), &out, ask, 0); });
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
  while (copied < length) {
    const auto at = static_cast<off_t>(offset + copied);
    const auto ask = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - copied));
    const ssize_t got = uninterrupted([&] { return pread(from.get(), buf, ask, at); });
    if (got < 0) fail_with_errno(step, source, errno);
    if (got == 0) return copied;
    write_at(to, std::string_view(buf, static_cast<std::size_t>(got)), at, target, step);
    copied += static_cast<std::uint64_t>(got);
  }
  return copied;
}

// Makes `length` bytes at `offset` of `to` read as zeros where an old copy
// held data (`old_size` bytes): a hole punched where the file system can, or
// zeros written.
void clear_range(const FileDescriptor& to, std::uint64_t offset, std::uint64_t length,
                 std::uint64_t old_size, const std::string& target, const std::string& step) {
  if (offset >= old_size) return;
  length = std::min(length, old_size - offset);
  if (uninterrupted([&] {
        return fallocate(to.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                         static_cast<off_t>(offset), static_cast<off_t>(length));
      }) == 0) {
    return;
  }
  const std::vector<char> zeros(std::min<std::uint64_t>(kChunk, length));
  for (std::uint64_t done = 0; done < length;) {
    const auto ask = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), length - done));
    write_at(to, std::string_view(zeros.data(), ask), static_cast<off_t>(offset + done), target,
             step);
    done += ask;
  }
}

// Copies the first `size` bytes of `from` into `to`, each at its own offset,
// and makes `to` exactly as long as what was copied: the log's data as it
// lies, its holes (SEEK_DATA, SEEK_HOLE) left holes, where `to` held `old_size`
// bytes of an old copy cleared. Returns the bytes `to` holds, fewer than
// `size` only where `from` ended sooner.
std::uint64_t copy_bytes(const FileDescriptor& from, const FileDescriptor& to,
                         const std::string& source, const std::string& target,
                         const std::string& step, std::uint64_t size, std::uint64_t old_size = 0) {
  std::uint64_t at = 0;
  while (at < size) {
    off_t data =
        uninterrupted([&] { return lseek(from.get(), static_cast<off_t>(at), SEEK_DATA); });
    // ENXIO: nothing but a hole from here; another error: a file system that
    // cannot tell, whose file is all data.
    if (data < 0) data = errno == ENXIO ? static_cast<off_t>(size) : static_cast<off_t>(at);
    const std::uint64_t data_at = std::min<std::uint64_t>(static_cast<std::uint64_t>(data), size);
    clear_range(to, at, data_at - at, old_size, target, step);
    if (data_at >= size) break;
    const off_t hole =
        uninterrupted([&] { return lseek(from.get(), static_cast<off_t>(data_at), SEEK_HOLE); });
    const std::uint64_t hole_at =
        hole < 0 ? size : std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), size);
    const std::uint64_t got =
        copy_range(from, to, data_at, hole_at - data_at, source, target, step);
    at = data_at + got;
    if (at < hole_at) {
      size = at;  // the log ended sooner
      break;
    }
  }
  struct stat st;
  if (uninterrupted([&] { return fstat(to.get(), &st); }) != 0) {
    fail_with_errno(step, target, errno);
  }
  if (static_cast<std::uint64_t>(st.st_size) != size &&
      uninterrupted([&] { return ftruncate(to.get(), static_cast<off_t>(size)); }) != 0) {
    fail_with_errno(step, target, errno);
  }
  return size;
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
    case Refusal::owner_kept:
      kind = Failure::owner_kept;
      break;
  }
  throw StepFailure(kind, step, target, refusal_text(refusal), err);
}

// No permission bit but those of `allowed`.
void keep_no_more_than(const FileDescriptor& fd, mode_t allowed, const std::string& target,
                       const std::string& step) {
  struct stat st;
  if (uninterrupted([&] { return fstat(fd.get(), &st); }) != 0) {
    fail_with_errno(step, target, errno);
  }
  const mode_t mode = st.st_mode & allowed & 0777;
  if (mode != (st.st_mode & 07777) && uninterrupted([&] { return fchmod(fd.get(), mode); }) != 0) {
    fail_with_errno(step, target, errno);
  }
}

void replace(Target t, const std::string& target, const std::string& step, Durability durability,
             OldFile old_file, const std::function<void(const FileDescriptor&)>& fill,
             mode_t allowed = 0777) {
  const bool synced = durability == Durability::synced_to_disk;
  Replacement replacement;
  if (int err = replacement.begin_at(std::move(t.place.dir), t.place.name, old_file)) {
    refused(t, step, target, err, replacement.refusal());
  }
  keep_no_more_than(replacement.file(), allowed, target, step);
  fill(replacement.file());
  if (int err = replacement.finish(synced)) fail_with_errno(step, target, err);
  if (int err = replacement.put_in_place(synced)) fail_with_errno(step, target, err);
}

// An inode number is unique only within its device, so both must match. Hard links to one file
// compare equal.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void copy_over(const std::string& source, const std::string& target, const std::string& step,
               Durability durability) {
  Source from = open_source(source, step, Origin::ours);
  Target t = look_at_target(target, step);
  if (t.exists && same_file(t.old, from.st)) {
    // The screen is the generator's own file: it is in place already.
    if (durability == Durability::synced_to_disk &&
        uninterrupted([&] { return fsync(from.fd.get()); }) != 0) {
      fail_with_errno(step, target, errno);
    }
    return;
  }
  const auto size = static_cast<std::uint64_t>(from.st.st_size);
  replace(std::move(t), target, step, durability, OldFile::writable,
          [&](const FileDescriptor& to) { copy_bytes(from.fd, to, source, target, step, size); });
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

// A copy of the log that is a plain file of one name, the run's own, which
// it may write and which has no setuid, setgid or sticky bit, is written in
// place; any other is replaced.
bool copy_written_in_place(const Target& t) {
  return t.exists && S_ISREG(t.old.st_mode) && t.old.st_nlink == 1 && t.old.st_uid == geteuid() &&
         (t.old.st_mode & S_IWUSR) && (t.old.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) == 0;
}

}  // namespace

void LogCopyInPlace::write() {
  try {
    copy_bytes(from_, to_, source_, target_, step_, size_, old_size_);
  } catch (const StepFailure&) {
    // What the failed copy added goes again, so that a full disk gets back
    // the room it took; the next run writes the copy anew.
    if (uninterrupted([&] { return ftruncate(to_.get(), static_cast<off_t>(old_size_)); }) != 0) {
      // The failure already reported is the one that counts.
    }
    throw;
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
  Source from = open_source(source, step, Origin::board);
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
      keep_no_more_than(to, from.st.st_mode, target, step);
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
  replace(
      std::move(t), target, step, Durability::rename_only, OldFile::any,
      [&](const FileDescriptor& to) { copy_bytes(from.fd, to, source, target, step, size); },
      from.st.st_mode);
  return std::nullopt;
}

void copy_log(const std::string& source, const std::string& target, const std::string& step) {
  // Nothing returned means that the copy is already complete, so there is nothing left to write.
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
  return static_cast<std::uint64_t>(open_source(path, step, Origin::board).st.st_size);
}

std::string read_whole(const std::string& path, const std::string& step, std::size_t max_bytes,
                       Origin origin) {
  Source file = open_source(path, step, origin);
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

std::string become_tree_owner(const std::vector<std::string>& directories,
                              const std::vector<std::string>& files, const std::string& step) {
  if (geteuid() != 0) return "";
  const RunUser user = run_user_for(directories, files);
  if (user.refused) {
    throw StepFailure(Failure::others_can_change, step, user.dir, user.reason, EPERM, user.fix);
  }
  if (user.uid == 0) return "";
  if (int err = become(user)) {
    throw StepFailure(Failure::cannot_become_owner, step, user.dir,
                      "cannot run as its owner, " + user.name + ": " + std::strerror(err), err);
  }
  return user.name + ", the owner of " + user.dir;
}

namespace {

// flock works on a descriptor opened for reading, so no write permission on an existing lock file
// is needed.
constexpr int kLockFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// Whether only the run's user can open the lock file: then only that user
// (and root) can hold its lock.
bool the_runs_alone(const struct stat& st) {
  return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// What holds the lock on the file `st`, as /proc/locks tells it: the process
// and its command; pid 0 where the system does not say (another pid
// namespace, a /proc the sandbox hides).
struct Holder {
  pid_t pid = 0;
  std::string command;
};

Holder holder_of(const struct stat& st) {
  Holder holder;
  std::string locks;
  {
    int err = 0;
    const FileDescriptor fd = FileDescriptor::open("/proc/locks", O_RDONLY, 0, &err);
    if (!fd.is_open() || fd.read_to_end(locks, 1 << 20) != 0) return holder;
  }
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::size_t at = 0;
  while (at < locks.size()) {
    std::size_t end = locks.find('\n', at);
    if (end == std::string::npos) end = locks.size();
    std::vector<std::string> words;
    for (std::size_t i = at; i < end;) {
      const std::size_t next = std::min(locks.find(' ', i), end);
      if (next > i) words.push_back(locks.substr(i, next - i));
      i = next + 1;
    }
    at = end + 1;
    // "1: FLOCK ADVISORY WRITE PID MAJ:MIN:INODE 0 EOF"; a waiter has "->".
    if (words.size() < 6 || words[1] != "FLOCK" || words[5] != device) continue;
    holder.pid = static_cast<pid_t>(std::atol(words[4].c_str()));
    if (holder.pid <= 0) return {};
    std::string comm;
    int err = 0;
    const FileDescriptor fd =
        FileDescriptor::open("/proc/" + words[4] + "/comm", O_RDONLY, 0, &err);
    if (fd.is_open()) fd.read_to_end(comm, 256);
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    holder.command = comm;
    return holder;
  }
  return holder;
}

bool is_a_run(const Holder& holder) {
  return holder.command == "tsc-post";
}

// "is held by process 123 (flock), no run of tsc-post"
std::string held_by(const Holder& holder) {
  if (holder.pid == 0) return "is held, by a run or by another process";
  if (is_a_run(holder)) return "is held by a run (process " + std::to_string(holder.pid) + ")";
  return "is held by process " + std::to_string(holder.pid) + " (" +
         (holder.command.empty() ? std::string("?") : holder.command) + "), no run of tsc-post";
}

[[noreturn]] void lock_failed(const std::string& step, const std::string& path, int err) {
  if (err == ENOLCK) {
    throw StepFailure(Failure::system_error, step, path,
                      std::string(std::strerror(err)) +
                          ": its file system takes no locks (a network file system without its "
                          "lock manager), so runs could not be kept from overlapping",
                      err);
  }
  fail_with_errno(step, path, err);
}

// The lock file's entry, or false when there is none.
bool lock_entry(const PlaceInDirectory& place, struct stat& st, const std::string& path,
                const std::string& step) {
  if (uninterrupted([&] {
        return fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
      }) == 0) {
    if (!S_ISREG(st.st_mode)) {
      throw StepFailure(Failure::not_regular, step, path, "is not a regular file");
    }
    return true;
  }
  if (errno != ENOENT) fail_with_errno(step, path, errno);
  return false;
}

// Puts an empty lock file of the run's user's alone in place of one that
// another user owns or may open.
void replace_lock_file(const std::string& path, const std::string& step) {
  Replacement replacement;
  Target t = look_at_target(path, step);
  if (int err = replacement.begin_at(std::move(t.place.dir), t.place.name, OldFile::any)) {
    refused(t, step, path, err, replacement.refusal());
  }
  if (uninterrupted([&] { return fchmod(replacement.file().get(), 0600); }) != 0) {
    fail_with_errno(step, path, errno);
  }
  if (int err = replacement.finish(false)) fail_with_errno(step, path, err);
  if (int err = replacement.put_in_place(false)) fail_with_errno(step, path, err);
}

// The lock file, the run's user's alone, open for its lock.
FileDescriptor open_lock_file(const std::string& path, const std::string& step) {
  int err = 0;
  PlaceInDirectory place = open_parent_guarded(path, err);
  if (!place.dir.is_open()) fail_with_errno(step, directory_of(path), err);
  struct stat st;
  if (lock_entry(place, st, path, step) && !the_runs_alone(st)) {
    replace_lock_file(path, step);
  }
  FileDescriptor file(uninterrupted([&] {
    return openat(place.dir.get(), place.name.c_str(),
                  kLockFlags | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  }));
  if (!file.is_open()) fail_with_errno(step, path, errno);
  if (uninterrupted([&] { return fstat(file.get(), &st); }) != 0) {
    fail_with_errno(step, path, errno);
  }
  if (!S_ISREG(st.st_mode)) {
    throw StepFailure(Failure::not_regular, step, path, "is not a regular file");
  }
  if (!the_runs_alone(st)) {
    throw StepFailure(Failure::no_access, step, path,
                      "was put back open to other users while the run made it anew", EPERM);
  }
  return file;
}

// Whether the lock file is still the file at its name: a run that replaced
// it meanwhile holds the new one.
bool still_named(const FileDescriptor& file, const std::string& path) {
  int err = 0;
  const PlaceInDirectory place = open_parent_guarded(path, err);
  struct stat held, named;
  return place.dir.is_open() && uninterrupted([&] { return fstat(file.get(), &held); }) == 0 &&
         uninterrupted([&] {
           return fstatat(place.dir.get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW);
         }) == 0 &&
         same_file(held, named);
}

}  // namespace

namespace {

void wake_up(int) {}

// While it lives, SIGALRM comes once a second and interrupts a blocking
// call, so that a wait can look at the clock: the wait stays a blocking
// flock, which the kernel lists among the lock's waiters and ends the moment
// the lock is let go.
class TickingClock {
 public:
  TickingClock() {
    struct sigaction wake {};
    wake.sa_handler = wake_up;
    sigemptyset(&wake.sa_mask);
    sigaction(SIGALRM, &wake, &old_action_);
    const itimerval every_second{{1, 0}, {1, 0}};
    setitimer(ITIMER_REAL, &every_second, &old_timer_);
  }
  ~TickingClock() {
    setitimer(ITIMER_REAL, &old_timer_, nullptr);
    sigaction(SIGALRM, &old_action_, nullptr);
  }
  TickingClock(const TickingClock&) = delete;
  TickingClock& operator=(const TickingClock&) = delete;

 private:
  struct sigaction old_action_ {};
  itimerval old_timer_{};
};

}  // namespace

RunLock::RunLock(const std::string& path, const std::string& step, int wait_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  for (;;) {
    file_ = open_lock_file(path, step);
    if (uninterrupted([&] { return flock(file_.get(), LOCK_EX | LOCK_NB); }) != 0) {
      if (errno != EWOULDBLOCK) lock_failed(step, path, errno);
      const TickingClock ticking;
      // The one call left to its EINTR: the clock's tick is the wake-up.
      while (flock(file_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) lock_failed(step, path, errno);
        if (std::chrono::steady_clock::now() < deadline) continue;
        struct stat st;
        const Holder holder =
            uninterrupted([&] { return fstat(file_.get(), &st); }) == 0 ? holder_of(st) : Holder{};
        throw StepFailure(Failure::lock_held, step, path,
                          held_by(holder) + " and was not let go in " +
                              std::to_string(wait_seconds) + " seconds; the run waits no longer",
                          EWOULDBLOCK);
      }
    }
    if (still_named(file_, path)) return;
  }
}

std::string RunLock::check(const std::string& path, const std::string& step) {
  int err = 0;
  const PlaceInDirectory place = open_parent_guarded(path, err);
  if (!place.dir.is_open()) fail_with_errno(step, directory_of(path), err);
  struct stat st;
  const bool exists = lock_entry(place, st, path, step);
  const std::string named = printable(path);
  if (!exists || !the_runs_alone(st)) {
    // A run makes it, or one in its place: its directory must take a new file.
    if (uninterrupted([&] { return faccessat(place.dir.get(), ".", W_OK | X_OK, AT_EACCESS); }) !=
        0) {
      fail_with_errno(step, path, errno);
    }
    return named + (exists ? " may be opened by other users; a run puts one of its user's alone "
                             "in its place"
                           : " is made by the first run");
  }
  const FileDescriptor file(uninterrupted([&] {
    return openat(place.dir.get(), place.name.c_str(), kLockFlags | O_NOFOLLOW | O_CLOEXEC);
  }));
  if (!file.is_open()) fail_with_errno(step, path, errno);
  // Taken and let go at once, so a run that comes meanwhile hardly waits.
  if (uninterrupted([&] { return flock(file.get(), LOCK_EX | LOCK_NB); }) == 0) {
    return named + " is free";
  }
  if (errno != EWOULDBLOCK) lock_failed(step, path, errno);
  const Holder holder = holder_of(st);
  if (is_a_run(holder)) return named + " is held by a run now; a run would wait its turn";
  if (holder.pid == 0) {
    return named + " is held now, by a run or by another process; a run would wait up to " +
           std::to_string(kLockWaitSeconds) + " seconds for it";
  }
  throw StepFailure(Failure::lock_held, step, path,
                    held_by(holder) + ": a run would wait " + std::to_string(kLockWaitSeconds) +
                        " seconds for it, then fail",
                    EWOULDBLOCK);
}

}  // namespace tsc::post
