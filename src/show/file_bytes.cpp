/*
 * Reads a display file whole and replaces an output file whole, turning error numbers and refusals
 * into a FileFailure. Reading opens the file first and judges the open descriptor, so what was
 * checked is what is read. Writing fills a Replacement and moves it into place as the last step,
 * after each earlier step has succeeded.
 */
#include "show/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "shared/file_descriptor.h"
#include "shared/file_failure.h"
#include "shared/root_run.h"
#include "shared/temporary_file.h"
#include "show/publication.h"

namespace tsc::show {
namespace {

[[noreturn]] void fail(const std::string& path, int err) {
  throw FileFailure(path, std::strerror(err), err);
}

}  // namespace

std::string read_display_file(const std::string& path) {
  int err = 0;
  // Opened without waiting: a pipe in its place would hold the show for ever.
  FileDescriptor fd = FileDescriptor::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, &err);
  if (!fd.is_open()) fail(path, err);
  struct stat st;
  if (uninterrupted([&] { return fstat(fd.get(), &st); }) != 0) fail(path, errno);
  if (S_ISDIR(st.st_mode)) fail(path, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    throw FileFailure(path, "is not a regular file (a pipe or a device); nothing is read");
  }
  const std::string refused = refused_source(st);
  if (!refused.empty()) throw FileFailure(path, refused, EPERM);
  // The file is now known to be a regular one, so the non-blocking mode wanted for the opening is
  // dropped before reading.
  if (int flags_err = stop_non_blocking(fd.get())) fail(path, flags_err);
  std::string bytes;
  if (int read_err = fd.read_to_end(bytes, kMaxDisplayFileBytes)) fail(path, read_err);
  // Judged on the bytes really read rather than on st_size, as the file may change size meanwhile.
  const std::string too_large = size_problem(bytes.size());
  if (!too_large.empty()) throw FileFailure(path, too_large);
  return bytes;
}

void write_whole_file(const std::string& path, std::string_view bytes) {
  Replacement replacement;
  if (int err = replacement.begin(path, OldFile::writable)) {
    // A refusal with words of its own is told in them; otherwise the error number supplies the
    // text.
    if (const char* refusal = refusal_text(replacement.refusal())) {
      throw FileFailure(path, refusal, err);
    }
    fail(path, err);
  }
  if (int err = replacement.file().write_all(bytes)) fail(path, err);
  if (int err = replacement.finish(true)) fail(path, err);
  if (int err = replacement.put_in_place(true)) fail(path, err);
}

}  // namespace tsc::show
