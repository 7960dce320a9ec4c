#include "generator/log_line.h"

#include <cstring>

namespace tsc::generator {
namespace {

std::size_t find_nul(std::string_view bytes) {
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data())
                        : bytes.size();
}

constexpr LogText kLfCr = "\n\r";

// Where an LF stands right before a CR (the CR then does not end the line).
std::size_t find_lf_cr(std::string_view bytes) {
  const std::size_t at = find_text(bytes.data(), bytes.size(), bytes.size(), kLfCr);
  return at != kTextNotFound ? at : bytes.size();
}

// The offset of the last CR in bytes[0, end), or kTextNotFound.
std::size_t last_cr_before(std::string_view bytes, std::size_t end) {
  const void* cr = memrchr(bytes.data(), kCR, end);
  return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data())
                       : kTextNotFound;
}

}  // namespace

std::size_t LogLineReader::CachedByteSearch::distance_from(std::uint64_t offset,
                                                           std::string_view buffer,
                                                           std::size_t (*find)(std::string_view)) {
  // Reading has reached the byte found last (or the end of the buffer it was
  // looked for in): search again, from here to the end of what is buffered now.
  if (next <= offset) next = offset + find(buffer);
  return static_cast<std::size_t>(next - offset);
}

LogLineReader::LogLineReader(ByteReader& log) : log_(log) {
  for (std::unique_ptr<char[]>& buffer : buffers_) {
    buffer.reset(new char[kLineColumns + kSearchSlack]);
    std::memset(buffer.get(), ' ', kLineColumns + kSearchSlack);
  }
}

void LogLineReader::append(const char* bytes, std::size_t count) {
  std::size_t room = kLineColumns - filled_;
  if (count > room) count = room;
  std::memcpy(columns_ + filled_, bytes, count);
  filled_ += count;
}

bool LogLineReader::take_simple_line(std::string_view buffer) {
  const char* data = buffer.data();
  const void* found = std::memchr(data, kCR, buffer.size());
  if (found == nullptr) return false;
  const std::size_t run = static_cast<std::size_t>(static_cast<const char*>(found) - data);
  // The LF that the CR may take along must be in this buffer too.
  if (run + 1 >= buffer.size()) return false;
  if (run > 0 && data[run - 1] == kLF) return false;
  if (run > next_nul_.distance_from(log_.position(), buffer, find_nul)) return false;
  append(data, run);
  log_.skip(data[run + 1] == kLF ? run + 2 : run + 1);
  return true;
}

bool LogLineReader::take_line_piecewise(std::string_view buffer, std::uint64_t start) {
  bool after_kept_lf = false;
  bool as_in_buffer = true;
  for (;;) {
    std::string_view chunk = log_.buffered();
    if (chunk.empty()) break;  // the end of the data ends the last line
    // The line goes on past the buffer it started in.
    if (log_.position() - start >= buffer.size()) as_in_buffer = false;
    const char* data = chunk.data();
    const char* cr = static_cast<const char*>(std::memchr(data, kCR, chunk.size()));
    std::size_t run = cr != nullptr ? static_cast<std::size_t>(cr - data) : chunk.size();
    if (run > 0) {
      // The buffer is searched for NULs once; only a line that holds one
      // is copied byte by byte.
      if (run <= next_nul_.distance_from(log_.position(), chunk, find_nul)) {
        append(data, run);
      } else {
        for (std::size_t i = 0; i < run; ++i) {
          if (data[i] != 0) append(&data[i], 1);
        }
        as_in_buffer = false;
      }
      // A dropped NUL before the CR parts it from an LF.
      after_kept_lf = data[run - 1] == kLF;
    }
    if (cr == nullptr) {
      log_.skip(run);  // the line goes on in the next buffer of the log
      continue;
    }
    log_.skip(run + 1);
    if (after_kept_lf) {
      // A CR right after a kept LF is a character of the line as well.
      append(&kCR, 1);
      after_kept_lf = false;
      continue;
    }
    if (log_.peek() == kLF) log_.get();
    break;
  }
  return as_in_buffer;
}

LogLine LogLineReader::read_line() {
  current_ ^= 1;
  columns_ = buffers_[current_].get();
  filled_ = 0;
  const std::string_view buffer = log_.buffered();
  const std::uint64_t start = log_.position();
  const bool as_in_buffer = take_simple_line(buffer) || take_line_piecewise(buffer, start);
  // The columns after the line's own are blank already, up to where the line
  // this buffer held before ended.
  std::size_t& filled_before = filled_in_[current_];
  if (filled_ < filled_before) std::memset(columns_ + filled_, ' ', filled_before - filled_);
  filled_before = filled_;
  LogLine line(std::string_view(columns_, kLineColumns), filled_, kLineColumns + kSearchSlack);
  line.offset = start;
  // A line that reached the buffer's end has had the buffer refilled, or will
  // at the next look: its bytes are then no longer there to be searched.
  if (as_in_buffer && log_.position() - start < buffer.size()) line.buffer_from_line = buffer;
  return line;
}

// How far ahead one search of a text looks: a few dozen lines, so that a
// text that a call's lines seldom hold costs one search for many lines,
// while a call among other days' lines is not searched far past its end.
constexpr std::size_t kLookAhead = 1024;

bool CachedTextSearch::search(const LogLine& line) {
  // A text ending in blanks may run into the blanks that fill the line up,
  // which are not in the log: such a line is searched in its columns.
  if (line.buffer_from_line.empty() || text_.trailing_blanks > 0) {
    return position_of(line, text_) != 0;
  }
  const std::uint64_t start = line.offset;
  const std::string_view ahead = line.buffer_from_line.substr(0, kLookAhead);
  const std::size_t at = find_text(ahead.data(), ahead.size(), line.buffer_from_line.size(), text_);
  searched_from_ = start;
  searched_to_ = start + ahead.size();
  found_ = at != kTextNotFound;
  next_ = found_ ? start + at : 0;
  return found_ && next_ + text_.text.size() <= start + line.filled;
}

void LogLineReader::skip_lines_without(const LogText& text, std::uint64_t known_offset) {
  for (;; known_offset = kUnknownOffset) {
    const std::string_view buffer = log_.buffered();
    if (buffer.empty()) return;
    // Up to the first NUL or LF before a CR, every CR ends a line and each
    // line's columns are its bytes: the plain stretch.
    const std::uint64_t here = log_.position();
    std::size_t plain = next_nul_.distance_from(here, buffer, find_nul);
    const std::size_t before_lf_cr = next_lf_cr_.distance_from(here, buffer, find_lf_cr);
    if (before_lf_cr < plain) plain = before_lf_cr;

    // The lines that end at or before the last CR ahead of the text (or of
    // the plain stretch's end) cannot hold it; the line after that CR is the
    // next to read (with no such CR, the line here). An offset known
    // already is the text's first from here on, so it tells whether the
    // plain stretch holds the text without a search.
    std::size_t found = kTextNotFound;
    if (known_offset == kUnknownOffset || known_offset < here) {
      found = find_text(buffer.data(), plain, buffer.size(), text);
    } else if (known_offset - here + text.text.size() <= plain) {
      found = static_cast<std::size_t>(known_offset - here);
    }
    const std::size_t cr = last_cr_before(buffer, found != kTextNotFound ? found : plain);
    if (cr == kTextNotFound) return;
    log_.skip(cr + 1);
    if (log_.peek() == kLF) log_.get();
  }
}

std::size_t position_of(const LogLine& line, const LogText& wanted, std::size_t from) {
  std::size_t searched = line.filled + wanted.trailing_blanks;
  if (searched > line.columns.size()) searched = line.columns.size();
  const std::size_t skipped = from - 1;
  if (from < 1 || skipped >= searched) return 0;
  const std::size_t at =
      find_text(line.columns.data() + skipped, searched - skipped, line.readable - skipped, wanted);
  return at != kTextNotFound ? at + from : 0;
}

void positions_of(const LogLine& line, const LogText* texts, std::size_t count,
                  std::size_t* columns) {
  std::size_t sizes[kMostTextsAtOnce] = {};
  for (std::size_t k = 0; k < count; ++k) {
    sizes[k] = line.filled + texts[k].trailing_blanks;
    if (sizes[k] > line.columns.size()) sizes[k] = line.columns.size();
  }
  find_texts(line.columns.data(), line.readable, texts, sizes, count, columns);
  for (std::size_t k = 0; k < count; ++k) {
    columns[k] = columns[k] != kTextNotFound ? columns[k] + 1 : 0;
  }
}

std::string_view take_columns(std::string_view line, std::size_t column, std::size_t count) {
  if (column < 1 || column > line.size()) return {};
  return line.substr(column - 1, count);
}

float two_column_value(std::string_view line, std::size_t k) {
  std::string_view pair = take_columns(line, k, 2);
  char first = pair.size() > 0 ? pair[0] : ' ';
  char second = pair.size() > 1 ? pair[1] : ' ';
  if (is_digit(first) && is_digit(second))
    return static_cast<float>((first - '0') * 10 + (second - '0'));
  // A digit followed by anything else: a blank, a colon, a bare decimal point
  // or exponent letter all leave the number at that digit.
  if (is_digit(first)) return static_cast<float>(first - '0');
  if (!is_digit(second)) return 0;  // no number without a digit
  float digit = static_cast<float>(second - '0');
  switch (first) {
    case ' ':
    case '+':
      return digit;
    case '-':
      return -digit;
    case '.':
      return digit / 10;
    default:
      return 0;
  }
}

}  // namespace tsc::generator
