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
  char buf[4096];
  for (;;) {
    const ReadResult got = file.read(buf, sizeof buf);
    if (got.error != 0) fail_with_errno(step, path, got.error);
    if (got.count == 0) return bytes;
    bytes.append(buf, got.count);
    if (bytes.size() > kMaxBatchBytes)
      throw StepFailure(step, path, "is far larger than a batch file");
  }
}

}  // namespace tsc::post
