#include "post/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "post/steps.h"
#include "shared/ascii_case.h"
#include "shared/temporary_file.h"

namespace tsc::post {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

void refuse_unsafe_target(int dirfd, const std::string& name, const std::string& target,
                          const std::string& step, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) {
    throw StepFailure(step, target, "is a symbolic link; nothing is written through it");
  }
  if (S_ISDIR(st.st_mode)) fail_with_errno(step, target, EISDIR);
  if (!S_ISREG(st.st_mode)) throw StepFailure(step, target, "is not a regular file");
  if (faccessat(dirfd, name.c_str(), W_OK, AT_EACCESS) != 0) fail_with_errno(step, target, errno);
}

FileDescriptor make_temp(int dirfd, const std::string& name, const std::string& target,
                         const std::string& step, TemporaryName& temp) {
  int err = 0;
  FileDescriptor fd = create_beside(dirfd, name, temp, err);
  if (fd.is_open()) return fd;
  if (err == EEXIST) throw StepFailure(step, target, "no free name for a temporary file beside it");
  throw StepFailure(step, target,
                    std::string("no temporary file can be made beside it: ") + std::strerror(err));
}

// The board and its sysop keep the access they had to the old file.
void keep_mode_and_owner(int fd, const struct stat& old) {
  if (fchmod(fd, old.st_mode & 07777) != 0) return;
  if (old.st_uid == geteuid() && old.st_gid == getegid()) return;
  // Only root may give a file away; anyone else's file stays as it was made.
  if (fchown(fd, old.st_uid, old.st_gid) != 0) return;
}

void copy_bytes(const FileDescriptor& from, const FileDescriptor& to, const std::string& source,
                const std::string& target, const std::string& step) {
  char buf[kChunk];
  for (;;) {
    const ReadResult got = from.read(buf, sizeof buf);
    if (got.error != 0) fail_with_errno(step, source, got.error);
    if (got.count == 0) return;
    if (int err = to.write_all(std::string_view(buf, got.count))) {
      fail_with_errno(step, target, err);
    }
  }
}

// The target's directory, its entry there, and what the entry is now.
struct Target {
  FileDescriptor dir;
  std::string name;
  bool exists = false;
  struct stat old {};
};

Target open_target(const std::string& target, const std::string& step) {
  Target t;
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == 0 ? "/" : target.substr(0, slash);
  t.name = target.substr(slash + 1);
  int err = 0;
  t.dir = FileDescriptor::open(dir, O_RDONLY | O_DIRECTORY, 0, &err);
  if (!t.dir.is_open()) fail_with_errno(step, dir, err);
  t.exists = fstatat(t.dir.get(), t.name.c_str(), &t.old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!t.exists && errno != ENOENT) fail_with_errno(step, target, errno);
  return t;
}

void replace(const Target& t, const std::string& target, const std::string& step,
             Durability durability, const std::function<void(const FileDescriptor&)>& fill) {
  const int dirfd = t.dir.get();
  if (t.exists) refuse_unsafe_target(dirfd, t.name, target, step, t.old);
  TemporaryName temp;
  FileDescriptor to = make_temp(dirfd, t.name, target, step, temp);
  if (t.exists) keep_mode_and_owner(to.get(), t.old);
  fill(to);
  if (durability == Durability::synced_to_disk && fsync(to.get()) != 0) {
    fail_with_errno(step, target, errno);
  }
  if (int err = to.close()) fail_with_errno(step, target, err);
  if (int err = temp.rename_over(t.name)) fail_with_errno(step, target, err);
  // The rename itself reaches the disk with the directory.
  if (durability == Durability::synced_to_disk) fsync(dirfd);
}

}  // namespace

void copy_over(const std::string& source, const std::string& target, const std::string& step,
               Durability durability) {
  int err = 0;
  FileDescriptor from = FileDescriptor::open(source, O_RDONLY, 0, &err);
  if (!from.is_open()) fail_with_errno(step, source, err);
  struct stat src;
  if (fstat(from.get(), &src) != 0) fail_with_errno(step, source, errno);
  if (S_ISDIR(src.st_mode)) fail_with_errno(step, source, EISDIR);

  const Target t = open_target(target, step);
  // The board's log may be the program directory's own copy already.
  if (t.exists && t.old.st_dev == src.st_dev && t.old.st_ino == src.st_ino) return;
  replace(t, target, step, durability,
          [&](const FileDescriptor& to) { copy_bytes(from, to, source, target, step); });
}

void write_over(std::string_view bytes, const std::string& target, const std::string& step,
                Durability durability) {
  const Target t = open_target(target, step);
  replace(t, target, step, durability, [&](const FileDescriptor& to) {
    if (int err = to.write_all(bytes)) fail_with_errno(step, target, err);
  });
}

std::string read_batch_file(const std::string& path, const std::string& step) {
  int err = 0;
  FileDescriptor file = FileDescriptor::open(path, O_RDONLY, 0, &err);
  if (!file.is_open()) fail_with_errno(step, path, err);
  std::string bytes;
  if (int read_err = file.read_to_end(bytes, kMaxBatchBytes)) fail_with_errno(step, path, read_err);
  if (bytes.size() > kMaxBatchBytes)
    throw StepFailure(step, path, "is far larger than a batch file");
  return bytes;
}

bool file_exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

std::vector<std::string> entries_named(const std::string& dir, std::string_view name,
                                       const std::string& step) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) fail_with_errno(step, dir, errno);
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (equal_ignoring_case(e->d_name, name)) names.emplace_back(e->d_name);
  }
  closedir(d);
  return names;
}

bool remove_file(const std::string& path, const std::string& step) {
  if (::unlink(path.c_str()) == 0) return true;
  if (errno != ENOENT) fail_with_errno(step, path, errno);
  return false;
}

std::string current_directory(const std::string& step) {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) fail_with_errno(step, ".", errno);
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

void enter_directory(const std::string& dir, const std::string& step) {
  if (chdir(dir.c_str()) != 0) fail_with_errno(step, dir, errno);
}

RunLock::RunLock(const std::string& path, const std::string& step) {
  int err = 0;
  file_ = FileDescriptor::open(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0666, &err);
  if (!file_.is_open()) fail_with_errno(step, path, err);
  while (flock(file_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) fail_with_errno(step, path, errno);
  }
}

}  // namespace tsc::post
