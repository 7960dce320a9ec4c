#include "show/file_bytes.h"

#include <fcntl.h>

#include <cstring>

#include "shared/file_descriptor.h"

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
  if (result.bytes.size() > kMaxDisplayFileBytes) {
    result.bytes.clear();
    result.reason = "larger than " + std::to_string(kMaxDisplayFileBytes >> 20) +
                    " MiB, too large for a display file";
    return result;
  }
  result.ok = true;
  return result;
}

FileResult write_whole_file(const std::string& path, std::string_view bytes) {
  int err = 0;
  FileDescriptor fd = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644, &err);
  if (!fd.is_open()) return failure(err);
  if (int werr = fd.write_all(bytes)) return failure(werr);
  if (int cerr = fd.close()) return failure(cerr);
  FileResult result;
  result.ok = true;
  return result;
}

}  // namespace tsc::show
