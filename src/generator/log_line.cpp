#include "generator/log_line.h"

#include <cstring>

namespace tsc::generator {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

LogLineReader::LogLineReader(ByteReader& log)
    : log_(log), columns_(std::make_unique<char[]>(kLineColumns)) {}

void LogLineReader::append(const char* bytes, std::size_t count) {
  std::size_t room = kLineColumns - filled_;
  if (count > room) count = room;
  std::memcpy(columns_.get() + filled_, bytes, count);
  filled_ += count;
}

std::string_view LogLineReader::read_line() {
  filled_ = 0;
  bool after_kept_lf = false;
  for (;;) {
    std::string_view chunk = log_.buffered();
    if (chunk.empty()) break;  // the end of the data ends the last line
    const char* data = chunk.data();
    const char* cr = static_cast<const char*>(std::memchr(data, kCR, chunk.size()));
    std::size_t run = cr != nullptr ? static_cast<std::size_t>(cr - data) : chunk.size();
    if (run > 0) {
      // Only NULs within the first 120 bytes move later bytes into the columns.
      std::size_t head = run < kLineColumns ? run : kLineColumns;
      if (std::memchr(data, 0, head) == nullptr) {
        append(data, run);
      } else {
        for (std::size_t i = 0; i < run; ++i) {
          if (data[i] != 0) append(&data[i], 1);
        }
      }
      // A dropped NUL before the CR parts it from an LF.
      after_kept_lf = data[run - 1] == kLF;
    }
    if (cr == nullptr) {
      log_.skip(run);  // the line goes on in the next block of the log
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
  std::memset(columns_.get() + filled_, ' ', kLineColumns - filled_);
  return std::string_view(columns_.get(), kLineColumns);
}

std::size_t position_of(std::string_view line, const LogText& wanted) {
  std::string_view text = wanted.text;
  if (text.empty() || text.size() > line.size()) return 0;
  // The rarest byte found quickly, then the whole text compared: faster than
  // a general search on lines this short. The anchors are met from the left,
  // so the first match is the text's first place.
  std::size_t anchor = wanted.anchor;
  const char* first = line.data() + anchor;
  const char* last = line.data() + (line.size() - text.size()) + anchor;
  while (first <= last) {
    const void* hit = std::memchr(first, text[anchor], static_cast<std::size_t>(last - first) + 1);
    if (hit == nullptr) return 0;
    const char* start = static_cast<const char*>(hit) - anchor;
    if (std::memcmp(start, text.data(), text.size()) == 0) {
      return static_cast<std::size_t>(start - line.data()) + 1;
    }
    first = static_cast<const char*>(hit) + 1;
  }
  return 0;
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

float minute_of_line(std::string_view line) {
  return two_column_value(line, 1) * 60 + two_column_value(line, 4);
}

}  // namespace tsc::generator
