#include "show/file_bytes.h"

#include <fcntl.h>

#include <cstring>

#include "shared/file_descriptor.h"
#include "shared/temporary_file.h"
#include "show/publication.h"

namespace tsc::show {
namespace {

FileResult failure(int err) {
  FileResult result;
  result.reason = std::strerror(err);
  return result;
}

}  // namespace

FileResult read_display_file(const std::string& path) {
  int err = 0;
  FileDescriptor fd = FileDescriptor::open(path, O_RDONLY, 0, &err);
  if (!fd.is_open()) return failure(err);
  FileResult result;
  if (int read_err = fd.read_to_end(result.bytes, kMaxDisplayFileBytes)) return failure(read_err);
  result.reason = size_problem(result.bytes.size());
  if (!result.reason.empty()) {
    result.bytes.clear();
    return result;
  }
  result.ok = true;
  return result;
}

FileResult write_whole_file(const std::string& path, std::string_view bytes) {
  Replacement replacement;
  if (int err = replacement.begin(path, OldFile::writable)) {
    FileResult result = failure(err);
    if (const char* refusal = refusal_text(replacement.refusal())) result.reason = refusal;
    return result;
  }
  if (int err = replacement.file().write_all(bytes)) return failure(err);
  if (int err = replacement.finish(true)) return failure(err);
  if (int err = replacement.put_in_place(true)) return failure(err);
  FileResult result;
  result.ok = true;
  return result;
}

}  // namespace tsc::show
