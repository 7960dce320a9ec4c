#pragma once
// A batch file read whole: they are a few lines, so anything much larger is
// not one.

#include <string>

namespace tsc::post {

inline constexpr std::size_t kMaxBatchBytes = 64 * 1024;

// The file's bytes; a StepFailure of `step` when it cannot be read or is
// larger than a batch file can be.
std::string read_batch_file(const std::string& path, const std::string& step);

}  // namespace tsc::post
