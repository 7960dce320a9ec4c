#include "configure/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "shared/ascii_case.h"
#include "shared/dos_file.h"
#include "shared/run_time_stop.h"
#include "shared/signal_restore.h"

namespace tsc::configure {
namespace {

[[noreturn]] void stop_for(int err, SourcePlace where) {
  throw RunTimeStop(dos_error_text(err), where);
}

bool is_link(const std::string& path) {
  struct stat st;
  return uninterrupted([&] { return ::lstat(path.c_str(), &st); }) == 0 && S_ISLNK(st.st_mode);
}

// The entries of the current directory that are `name` whatever their case. A
// directory that cannot be read stops the run: a spelling missed would be a
// second BBSTSC.CFG, and the generator could find the old one.
std::vector<std::string> spellings_of(std::string_view name, SourcePlace where) {
  std::vector<std::string> found;
  int err = 0;
  const FileDescriptor dir = FileDescriptor::open(".", O_RDONLY | O_DIRECTORY, 0, &err);
  if (!dir.is_open()) stop_for(err, where);
  err = for_each_entry(dir.get(), [&](std::string_view entry) {
    if (equal_ignoring_case(entry, name)) found.emplace_back(entry);
  });
  if (err != 0) stop_for(err, where);
  return found;
}

std::string dos_name(std::string_view name, SourcePlace where) {
  int err = 0;
  std::string path = resolve_dos_name(name, err);
  if (err != 0) stop_for(err, where);
  return path;
}

// Stops when the old file `path` is one that may not be replaced; false when it
// is a device or a pipe, which is written in place.
bool check_old_file(const std::string& path, SourcePlace where) {
  struct stat st;
  if (uninterrupted([&] { return ::stat(path.c_str(), &st); }) != 0) return true;
  if (S_ISDIR(st.st_mode)) stop_for(EISDIR, where);
  if ((st.st_mode & S_IWUSR) == 0) stop_for(EACCES, where);
  return S_ISREG(st.st_mode);
}

// The directory the new file will be made in: beside the file a link leads to.
std::string directory_for(const std::string& path) {
  std::string where = path;
  char real[PATH_MAX];
  if (is_link(path) && uninterrupted([&] { return ::realpath(path.c_str(), real); }) != nullptr) {
    where = real;
  }
  const std::size_t slash = where.rfind('/');
  return slash == std::string::npos ? "." : where.substr(0, slash + 1);
}

// A link is replaced where it lies, under its own spelling; otherwise the
// spelling asked for.
std::string kept_spelling(std::string_view name, Spelling spelling, SourcePlace where) {
  const std::string old = dos_name(name, where);
  return is_link(old) || spelling == Spelling::AsFound ? old : std::string(name);
}

FileDescriptor begin_new_file(Replacement& replacement, const std::string& path,
                              SourcePlace where) {
  if (int err = replacement.begin(path, OldFile::any)) {
    throw RunTimeStop(dos_open_error_text(err, path), where);
  }
  return replacement.take_file();
}

}  // namespace

void check_replaceable(std::string_view name, Spelling spelling, SourcePlace where) {
  const std::string path = dos_name(name, where);
  if (spelling == Spelling::OnlyOne) {
    for (const std::string& other : spellings_of(name, where)) check_old_file(other, where);
  }
  if (!check_old_file(path, where)) return;
  const std::string dir = directory_for(path);
  if (uninterrupted([&] { return ::access(dir.c_str(), W_OK); }) != 0 && errno != ENOENT) {
    stop_for(errno, where);
  }
}

FileReplacement::FileReplacement(std::string_view name, Spelling spelling, SourcePlace where)
    : name_(name),
      kept_(kept_spelling(name, spelling, where)),
      spelling_(spelling),
      out_(begin_new_file(replacement_, kept_, where), kept_) {}

void FileReplacement::finish(SourcePlace where) {
  out_.sync(where);
  out_.close(where);
}

void FileReplacement::remove_other_spellings(SourcePlace where) {
  if (spelling_ != Spelling::OnlyOne) return;
  // The old file's other spellings are gone, as a deleted one would be.
  for (const std::string& other : spellings_of(name_, where)) {
    if (other != kept_ && uninterrupted([&] { return ::unlink(other.c_str()); }) != 0 &&
        errno != ENOENT) {
      stop_for(errno, where);
    }
  }
}

std::string kept_old_name(std::string_view name) {
  return std::string(name) + ".OLD";
}

void put_pair_in_place(FileReplacement& first, FileReplacement& second, SourcePlace where) {
  const SignalsHeld held;
  Replacement& old_first = first.replacement_;
  const int dir = old_first.directory();
  const std::string name = old_first.name();
  const std::string kept = kept_old_name(name);
  bool kept_old = false;
  if (!old_first.in_place()) {
    // A second name left by a run that was cut short names an old file that
    // is still there, or one that this pair replaces anyway.
    if (uninterrupted([&] { return ::unlinkat(dir, kept.c_str(), 0); }) != 0 && errno != ENOENT) {
      stop_for(errno, where);
    }
    kept_old =
        uninterrupted([&] { return ::linkat(dir, name.c_str(), dir, kept.c_str(), 0); }) == 0;
    if (!kept_old && errno != ENOENT) stop_for(errno, where);
  }
  if (int err = old_first.put_in_place(false)) {
    if (kept_old) uninterrupted([&] { return ::unlinkat(dir, kept.c_str(), 0); });
    stop_for(err, where);
  }
  if (int err = second.replacement_.put_in_place(false)) {
    // The first file goes back as it was, whatever more fails now.
    if (kept_old) {
      uninterrupted([&] { return ::renameat(dir, kept.c_str(), dir, name.c_str()); });
    } else if (!old_first.in_place()) {
      uninterrupted([&] { return ::unlinkat(dir, name.c_str(), 0); });
    }
    stop_for(err, where);
  }
  if (int err = old_first.sync_directory()) stop_for(err, where);
  if (int err = second.replacement_.sync_directory()) stop_for(err, where);
  if (kept_old && uninterrupted([&] { return ::unlinkat(dir, kept.c_str(), 0); }) != 0) {
    stop_for(errno, where);
  }
  first.remove_other_spellings(where);
  second.remove_other_spellings(where);
}

}  // namespace tsc::configure
