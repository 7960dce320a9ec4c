#include "configure/file_replacement.h"

#include <dirent.h>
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

namespace tsc::configure {
namespace {

[[noreturn]] void stop_for(int err, SourcePlace where) {
  throw RunTimeStop(dos_error_text(err), where);
}

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The entries of the current directory that are `name` whatever their case.
std::vector<std::string> spellings_of(std::string_view name) {
  std::vector<std::string> found;
  DIR* dir = opendir(".");
  if (dir == nullptr) return found;
  while (dirent* e = readdir(dir)) {
    if (equal_ignoring_case(e->d_name, name)) found.emplace_back(e->d_name);
  }
  closedir(dir);
  return found;
}

// Stops when the old file `path` is one that may not be replaced; false when it
// is a device or a pipe, which is written in place.
bool check_old_file(const std::string& path, SourcePlace where) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) stop_for(EISDIR, where);
  if ((st.st_mode & S_IWUSR) == 0) stop_for(EACCES, where);
  return S_ISREG(st.st_mode);
}

// The directory the new file will be made in: beside the file a link leads to.
std::string directory_for(const std::string& path) {
  std::string where = path;
  char real[PATH_MAX];
  if (is_link(path) && realpath(path.c_str(), real) != nullptr) where = real;
  const std::size_t slash = where.rfind('/');
  return slash == std::string::npos ? "." : where.substr(0, slash + 1);
}

// A link is replaced where it lies, under its own spelling; otherwise the
// spelling asked for.
std::string kept_spelling(std::string_view name, Spelling spelling) {
  const std::string old = resolve_dos_name(name);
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
  const std::string path = resolve_dos_name(name);
  if (spelling == Spelling::OnlyOne) {
    for (const std::string& other : spellings_of(name)) check_old_file(other, where);
  }
  if (!check_old_file(path, where)) return;
  const std::string dir = directory_for(path);
  if (access(dir.c_str(), W_OK) != 0 && errno != ENOENT) stop_for(errno, where);
}

FileReplacement::FileReplacement(std::string_view name, Spelling spelling, SourcePlace where)
    : name_(name),
      kept_(kept_spelling(name, spelling)),
      spelling_(spelling),
      out_(begin_new_file(replacement_, kept_, where), kept_) {}

void FileReplacement::finish(SourcePlace where) {
  out_.sync(where);
  out_.close(where);
}

void FileReplacement::put_in_place(SourcePlace where) {
  if (int err = replacement_.put_in_place(true)) stop_for(err, where);
  if (spelling_ != Spelling::OnlyOne) return;
  // The old file's other spellings are gone, as a deleted one would be.
  for (const std::string& other : spellings_of(name_)) {
    if (other != kept_) unlink(other.c_str());
  }
}

}  // namespace tsc::configure
