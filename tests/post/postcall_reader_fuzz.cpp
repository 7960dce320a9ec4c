// Any bytes read as a POSTCALL.BAT: the reader takes a file only when tsc-cfg
// would write exactly those bytes for the answers it found, and otherwise
// names a line of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "configure/installation_files.h"
#include "post/board_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tsc::post::AnswersRead read = tsc::post::read_postcall_answers(bytes);
  if (!read.ok) {
    if (read.line < 1 || read.line > 7 || read.problem.empty()) __builtin_trap();
    return 0;
  }
  std::string written;
  for (const std::string& line : tsc::configure::postcall_lines(read.answers)) {
    written += line + "\r\n";
  }
  if (written != bytes) __builtin_trap();
  return 0;
}
