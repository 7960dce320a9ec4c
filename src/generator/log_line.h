#pragma once
// A line of the board's activity log, held in a line buffer of exactly 120
// columns: a longer line is cut, a shorter one is filled up with blanks. The
// columns are numbered from 1, and a text's position is the column where it
// first starts (0 when the line does not hold it).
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

// Reads the log line by line into the line buffer.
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

// A text to look for in log lines, with the place of its least common byte,
// by which the search goes: blanks fill every line up and lower-case letters
// and digits make most of the rest, while signs and capitals are rarer.
struct LogText {
  constexpr LogText(std::string_view t) : text(t), anchor(rarest_byte(t)) {}
  constexpr LogText(const char* t) : LogText(std::string_view(t)) {}

  static constexpr int commonness(char c) {
    if (c == ' ') return 4;
    if (c >= 'a' && c <= 'z') return 3;
    if (c >= '0' && c <= '9') return 2;
    if (c >= 'A' && c <= 'Z') return 1;
    return 0;
  }
  static constexpr std::size_t rarest_byte(std::string_view t) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < t.size(); ++i) {
      if (commonness(t[i]) < commonness(t[best])) best = i;
    }
    return best;
  }

  std::string_view text;
  std::size_t anchor;
};

// The column where the text first starts in `line`, or 0.
std::size_t position_of(std::string_view line, const LogText& text);

inline bool holds(std::string_view line, const LogText& text) {
  return position_of(line, text) != 0;
}

// `count` characters from column `column`, shortened to what the line has left;
// empty when the column lies beyond the line.
std::string_view take_columns(std::string_view line, std::size_t column, std::size_t count);

// The number that columns k and k+1 begin with, blanks skipped; 0 when they
// hold no number ("14" is 14, "09" is 9, "7:" is 7).
float two_column_value(std::string_view line, std::size_t k);

// The minutes since midnight of a line that starts with a time "HH:MM".
float minute_of_line(std::string_view line);

}  // namespace tsc::generator
