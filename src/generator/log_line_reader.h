#pragma once
// Reads the board's activity log line by line into a line buffer of exactly
// 120 columns: a longer line is cut, a shorter one is filled up with blanks.
//
// A line ends at a CR, which takes one LF directly after it along. Any other
// LF is a character of the line, and so is a CR that directly follows such an
// LF. NUL bytes are dropped. The data ends at the end of the file or at the
// first byte 0x1A; a last line without a CR is still a line.

#include <cstddef>
#include <memory>
#include <string_view>

#include "shared/text_file.h"

namespace tsc::generator {

inline constexpr std::size_t kLineColumns = 120;

class LogLineReader {
 public:
  explicit LogLineReader(ByteReader& log);

  // Whether the log has no more data, so no further line can be read.
  bool at_end() { return log_.at_end(); }

  // Reads the next line; the result is the 120 columns of the line buffer,
  // valid until the next read.
  std::string_view read_line();

 private:
  void append(const char* bytes, std::size_t count);

  ByteReader& log_;
  // A block of its own, so a test tool that watches memory sees any look
  // outside the 120 columns.
  std::unique_ptr<char[]> columns_;
  std::size_t filled_ = 0;
};

}  // namespace tsc::generator
