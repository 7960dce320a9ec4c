#pragma once
// Writing a run of bytes to a file descriptor whole, whatever the kernel takes
// at a time.

#include <string_view>

namespace tsc {

// 0 when every byte was written, else the errno of the failed write (EIO for
// a write that took nothing).
int write_all(int fd, std::string_view bytes);

}  // namespace tsc
