#include "configure/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "shared/dos_file.h"
#include "shared/file_descriptor.h"
#include "shared/run_time_stop.h"
#include "shared/temporary_file.h"

namespace tsc::configure {
namespace {

[[noreturn]] void stop_for(int err, SourcePlace where) {
  throw RunTimeStop(dos_error_text(err), where);
}

// The directory part of a path, with its slash; "" for a bare name.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// An old file reached through a link is replaced where it lies, and the link
// stays.
std::string through_links(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) == nullptr) return path;
  return real;
}

}  // namespace

struct FileReplacement::Plan {
  std::string old;
  std::string dest;
  TemporaryName temp;
  FileDescriptor fd;
};

void check_replaceable(std::string_view name, SourcePlace where) {
  const std::string path = resolve_dos_name(name);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) stop_for(EISDIR, where);
    if ((st.st_mode & S_IWUSR) == 0) stop_for(EACCES, where);
    // A device is written in place; its directory takes no new file.
    if (!S_ISREG(st.st_mode)) return;
  }
  const std::string dir = directory_of(through_links(path));
  if (access(dir.empty() ? "." : dir.c_str(), W_OK) != 0 && errno != ENOENT) stop_for(errno, where);
}

FileReplacement::FileReplacement(std::string_view name, Spelling spelling, SourcePlace where)
    : FileReplacement([&] {
        Plan plan;
        plan.old = resolve_dos_name(name);
        const std::string found = through_links(plan.old);
        plan.dest = found != plan.old || spelling == Spelling::AsFound ? found : std::string(name);
        struct stat st;
        if (stat(plan.dest.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
          int err = 0;
          plan.fd = FileDescriptor::open(plan.dest, O_WRONLY | O_TRUNC, 0666, &err);
          if (!plan.fd.is_open()) throw RunTimeStop(dos_open_error_text(err, plan.dest), where);
          return plan;
        }
        int err = 0;
        plan.fd = create_beside(AT_FDCWD, plan.dest, plan.temp, err);
        if (!plan.fd.is_open()) throw RunTimeStop(dos_open_error_text(err, plan.dest), where);
        // The new file keeps the old one's permissions, as a file emptied and
        // written again would.
        if (stat(plan.dest.c_str(), &st) == 0) fchmod(plan.fd.get(), st.st_mode & 07777);
        return plan;
      }()) {}

FileReplacement::FileReplacement(Plan plan)
    : old_(std::move(plan.old)),
      dest_(std::move(plan.dest)),
      temp_(std::move(plan.temp)),
      out_(std::move(plan.fd)) {}

void FileReplacement::finish(SourcePlace where) {
  out_.sync(where);
  out_.close(where);
}

void FileReplacement::put_in_place(SourcePlace where) {
  // A file written in place has no temporary file.
  if (temp_.empty()) return;
  if (int err = temp_.rename_over(dest_)) stop_for(err, where);
  // An old file of another spelling is gone, as a deleted one would be.
  if (old_ != dest_ && through_links(old_) == old_) ::unlink(old_.c_str());
}

}  // namespace tsc::configure
