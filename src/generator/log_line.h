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
#include <cstdint>
#include <memory>
#include <string_view>

#include "generator/text_search.h"
#include "shared/ascii_case.h"
#include "shared/text_file.h"

namespace tsc::generator {

inline constexpr std::size_t kLineColumns = 120;

// A line in the line buffer: its 120 columns, of which the first `filled`
// came from the log and the rest are the blanks that fill it up. The buffer
// may be read up to `readable` bytes, which lets a search take whole vectors.
struct LogLine {
  LogLine(std::string_view all_columns) noexcept
      : columns(all_columns), filled(all_columns.size()), readable(all_columns.size()) {}
  LogLine(std::string_view all_columns, std::size_t from_log, std::size_t buffer) noexcept
      : columns(all_columns), filled(from_log), readable(buffer) {}

  std::string_view columns;
  std::size_t filled;
  std::size_t readable;
  // The line's offset in the log, counted in bytes from the log's start.
  std::uint64_t offset = 0;
  // The reader's buffer from the line's first byte to the end of what is
  // buffered, when the line's columns are exactly its bytes there (no NUL
  // dropped, the whole line inside the buffer); empty otherwise. A search of
  // these bytes can then answer for the lines that follow as well.
  std::string_view buffer_from_line;
};

// Reads the log line by line into the line buffer.
class LogLineReader {
 public:
  explicit LogLineReader(ByteReader& log);

  // Whether the log has no more data, so no further line can be read.
  bool at_end() { return log_.at_end(); }
  // The offset in the log where the next line starts.
  std::uint64_t offset() const { return log_.position(); }

  // Reads the next line; the result is the line buffer. The line stays as it
  // is through the next read too (two buffers take turns), so that a call's
  // last line can still be looked at once the line after it is read.
  LogLine read_line();

  // Skips the whole lines ahead that cannot hold `text` in their columns, up
  // to the first line that might (or the end of the data): how the lines of
  // other days are passed over unread. Each buffer of the log is searched for
  // the text once. Around a NUL (which is dropped from a line) or an LF right
  // before a CR (which keeps the CR in the line), a line's columns are not
  // its bytes, so those lines are left to read_line. `known_offset`, when not
  // kUnknownOffset, is the offset of the text's next occurrence from the
  // current offset on, as an earlier search found it.
  static constexpr std::uint64_t kUnknownOffset = static_cast<std::uint64_t>(-1);
  void skip_lines_without(const LogText& text, std::uint64_t known_offset = kUnknownOffset);

 private:
  void append(const char* bytes, std::size_t count);
  // The common line, taken at once: its CR in the buffer, not right after an
  // LF, no NUL before it, and at least one byte after it in the buffer (to
  // see whether an LF follows). False, with nothing taken, for any other line.
  bool take_simple_line(std::string_view buffer);
  // Any line, one buffered piece after another up to its CR. Returns whether
  // the line's columns are exactly its bytes in `buffer` (see
  // LogLine::buffer_from_line).
  bool take_line_piecewise(std::string_view buffer, std::uint64_t start);

  // The distance from the current offset to the next byte of one kind (a
  // NUL, an LF before a CR) in the buffer, or to the buffer's end when there
  // is none: searched for once and reused while reading stays before it.
  struct CachedByteSearch {
    std::uint64_t next = 0;  // the byte's offset in the log, or the buffer's end
    std::size_t distance_from(std::uint64_t offset, std::string_view buffer,
                              std::size_t (*find)(std::string_view));
  };

  ByteReader& log_;
  std::unique_ptr<char[]> buffers_[2];
  std::size_t filled_in_[2] = {kLineColumns, kLineColumns};  // what each buffer's line took
  int current_ = 0;
  char* columns_ = nullptr;  // the buffer of the line being read
  std::size_t filled_ = 0;
  CachedByteSearch next_nul_;
  CachedByteSearch next_lf_cr_;
};

// The column where the text first starts in the line, from column `from` on,
// or 0. Only the columns that came from the log and the blanks the text
// itself ends with are searched: the text cannot start in the blanks after
// them.
std::size_t position_of(const LogLine& line, const LogText& text, std::size_t from = 1);

// Tells, for lines read one after another, whether each holds one text. A
// search looks about a kilobyte ahead in the reader's buffer and keeps
// the offset of the next occurrence; every following line that lies before
// that offset (or inside the stretch searched, when nothing was found) is
// answered from it without a search of its own. A line whose columns are not
// its bytes in the buffer is searched on its own.
class CachedTextSearch {
 public:
  explicit CachedTextSearch(const LogText& text) : text_(text) {}

  bool found_in(const LogLine& line) {
    const std::uint64_t start = line.offset;
    const bool answered = !line.buffer_from_line.empty() && start >= searched_from_ &&
                          (found_ ? next_ >= start : start + line.filled <= searched_to_);
    if (!answered) return search(line);
    // The line holds the text when the next occurrence ends within its columns.
    return found_ && next_ + text_.text.size() <= start + line.filled;
  }

  // The offset of the text's next occurrence from `offset` on, when the last
  // search found it; LogLineReader::kUnknownOffset otherwise.
  std::uint64_t next_offset_from(std::uint64_t offset) const {
    if (found_ && searched_from_ <= offset && next_ >= offset) return next_;
    return LogLineReader::kUnknownOffset;
  }

 private:
  bool search(const LogLine& line);

  LogText text_;
  std::uint64_t searched_from_ = 0;
  std::uint64_t searched_to_ = 0;
  bool found_ = false;
  std::uint64_t next_ = 0;  // the offset of the next occurrence, when found
};

// The columns of several texts at once, as position_of gives each (at most
// kMostTextsAtOnce): one pass for the tests a line goes through.
inline constexpr std::size_t kMostTextsAtOnce = 8;
void positions_of(const LogLine& line, const LogText* texts, std::size_t count,
                  std::size_t* columns);

inline bool holds(const LogLine& line, const LogText& text) {
  return position_of(line, text) != 0;
}

// `count` characters from column `column`, shortened to what the line has left;
// empty when the column lies beyond the line.
std::string_view take_columns(std::string_view line, std::size_t column, std::size_t count);

// The number that columns k and k+1 begin with, blanks skipped; 0 when they
// hold no number ("14" is 14, "09" is 9, "7:" is 7).
float two_column_value(std::string_view line, std::size_t k);

// The minutes since midnight of a line that starts with a time "HH:MM".
inline float minute_of_line(std::string_view line) {
  // Four digits, as the board writes its times, at once.
  if (line.size() >= 5 && is_digit(line[0]) && is_digit(line[1]) && is_digit(line[3]) &&
      is_digit(line[4])) {
    return static_cast<float>(((line[0] - '0') * 10 + (line[1] - '0')) * 60 + (line[3] - '0') * 10 +
                              (line[4] - '0'));
  }
  return two_column_value(line, 1) * 60 + two_column_value(line, 4);
}

}  // namespace tsc::generator
