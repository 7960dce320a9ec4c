/*
 * Reads a batch file into memory with a size limit, turning an error or an oversized file into a
 * StepFailure of the caller's step.
 */
#include "post/small_file.h"

#include <fcntl.h>

#include "post/step_failure.h"
#include "shared/file_descriptor.h"

namespace tsc::post {

std::string read_batch_file(const std::string& path, const std::string& step) {
  int err = 0;
  FileDescriptor file = FileDescriptor::open(path, O_RDONLY, 0, &err);
  if (!file.is_open()) fail_with_errno(step, path, err);
  std::string bytes;
  if (int read_err = file.read_to_end(bytes, kMaxBatchBytes)) fail_with_errno(step, path, read_err);
  // Exactly 65536 bytes still pass; one more is refused.
  if (bytes.size() > kMaxBatchBytes)
    throw StepFailure(step, path, "is far larger than a batch file");
  return bytes;
}

}  // namespace tsc::post
