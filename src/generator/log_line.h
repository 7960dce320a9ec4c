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
  // Where the line starts in the log, and, when its columns are the bytes of
  // the log's block as they stand there (no NUL dropped, the line within the
  // block), that block from the line's first byte on; empty otherwise.
  std::uint64_t start = 0;
  std::string_view block_from_here;
};

// Reads the log line by line into the line buffer.
class LogLineReader {
 public:
  explicit LogLineReader(ByteReader& log);

  // Whether the log has no more data, so no further line can be read.
  bool at_end() { return log_.at_end(); }
  // Where the next line starts in the log.
  std::uint64_t position() const { return log_.position(); }

  // Reads the next line; the result is the line buffer. The line stays as it
  // is through the next read too (two buffers take turns), so that a call's
  // last line can still be looked at once the line after it is read.
  LogLine read_line();

  // The pass over other days' lines: passes over the whole lines ahead that
  // cannot hold `text` in their columns, up to the first line that might (or
  // the end of the data). Each block of the log is searched for the text
  // once; where a block holds a NUL or an LF right before a CR, which move
  // bytes in or out of a line, the lines around them are left to read_line.
  // `known_place`, when not kUnknownPlace, is where the text next stands in
  // the log from the current position on, as a search already found.
  static constexpr std::uint64_t kUnknownPlace = static_cast<std::uint64_t>(-1);
  void skip_lines_without(const LogText& text, std::uint64_t known_place = kUnknownPlace);

 private:
  void append(const char* bytes, std::size_t count);
  // The usual line at once: its CR within the block, not after an LF, no
  // NUL before it, and a byte of the block after it. False, with nothing
  // taken, for any other line.
  bool take_usual_line(std::string_view block);
  // Any line, run by run up to its CR; whether it stands in `block` as it is.
  bool take_line_in_runs(std::string_view block, std::uint64_t start);

  // How far the log runs from the current position, within the buffered
  // block, before a byte of some kind: found once, and kept while reading is
  // still before it.
  struct ClearRun {
    std::uint64_t to = 0;  // the place of the byte, or the block's end
    std::size_t from_here(std::uint64_t here, std::string_view block,
                          std::size_t (*find)(std::string_view));
  };

  ByteReader& log_;
  std::unique_ptr<char[]> buffers_[2];
  std::size_t filled_in_[2] = {kLineColumns, kLineColumns};  // what each buffer's line took
  int current_ = 0;
  char* columns_ = nullptr;  // the buffer of the line being read
  std::size_t filled_ = 0;
  ClearRun before_nul_;
  ClearRun before_lf_cr_;
};

// The column where the text first starts in the line, from column `from` on,
// or 0. Only the columns that came from the log and the blanks the text
// itself ends with are searched: the text cannot start in the blanks after
// them.
std::size_t position_of(const LogLine& line, const LogText& text, std::size_t from = 1);

// Whether lines read one after another hold a text. For a line that stands
// in its block as it is, the text's next place in the block (looked for a
// stretch ahead at a time) tells it, so that one search serves the lines up
// to there; any other line is searched.
class TextAhead {
 public:
  explicit TextAhead(const LogText& text) : text_(text) {}
  bool held_by(const LogLine& line) {
    // What the last search found still tells a line read in place while the
    // reading has not passed the place found, or, where nothing was found,
    // while the line lies within what was searched.
    const std::uint64_t here = line.start;
    const bool told = !line.block_from_here.empty() && here >= searched_from_ &&
                      (found_ ? next_ >= here : here + line.filled <= searched_to_);
    if (!told) return search(line);
    // The line's columns are its bytes: it holds the text when the text's
    // next place ends within them.
    return found_ && next_ + text_.text.size() <= here + line.filled;
  }

  // Where the text next stands in the log from `place` on, when the last
  // search tells it; LogLineReader::kUnknownPlace otherwise.
  std::uint64_t next_place_from(std::uint64_t place) const {
    if (found_ && searched_from_ <= place && next_ >= place) return next_;
    return LogLineReader::kUnknownPlace;
  }

 private:
  bool search(const LogLine& line);

  LogText text_;
  std::uint64_t searched_from_ = 0;
  std::uint64_t searched_to_ = 0;
  bool found_ = false;
  std::uint64_t next_ = 0;  // where the text next starts, when found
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
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Four digits, as the board writes its times, at once.
  if (line.size() >= 5 && digit(line[0]) && digit(line[1]) && digit(line[3]) && digit(line[4])) {
    return static_cast<float>(((line[0] - '0') * 10 + (line[1] - '0')) * 60 + (line[3] - '0') * 10 +
                              (line[4] - '0'));
  }
  return two_column_value(line, 1) * 60 + two_column_value(line, 4);
}

}  // namespace tsc::generator
