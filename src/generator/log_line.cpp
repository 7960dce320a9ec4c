#include "generator/log_line.h"

#include <cstring>

namespace tsc::generator {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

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

// The place of the last CR in bytes[0, end), or kTextNotFound.
std::size_t last_cr_before(std::string_view bytes, std::size_t end) {
  const void* cr = memrchr(bytes.data(), kCR, end);
  return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data())
                       : kTextNotFound;
}

}  // namespace

std::size_t LogLineReader::ClearRun::from_here(std::uint64_t here, std::string_view block,
                                               std::size_t (*find)(std::string_view)) {
  // Past the byte found last (or at the end of the block it was found in):
  // look again, from here to the end of the block that is buffered now.
  if (to <= here) to = here + find(block);
  return static_cast<std::size_t>(to - here);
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

bool LogLineReader::take_usual_line(std::string_view block) {
  const char* data = block.data();
  const void* found = std::memchr(data, kCR, block.size());
  if (found == nullptr) return false;
  const std::size_t run = static_cast<std::size_t>(static_cast<const char*>(found) - data);
  // The LF that the CR may take along is to be seen in this block.
  if (run + 1 >= block.size()) return false;
  if (run > 0 && data[run - 1] == kLF) return false;
  if (run > before_nul_.from_here(log_.position(), block, find_nul)) return false;
  append(data, run);
  log_.skip(data[run + 1] == kLF ? run + 2 : run + 1);
  return true;
}

bool LogLineReader::take_line_in_runs(std::string_view block, std::uint64_t start) {
  bool after_kept_lf = false;
  bool in_place = true;
  for (;;) {
    std::string_view chunk = log_.buffered();
    if (chunk.empty()) break;  // the end of the data ends the last line
    if (log_.position() - start >= block.size()) in_place = false;  // on in the next block
    const char* data = chunk.data();
    const char* cr = static_cast<const char*>(std::memchr(data, kCR, chunk.size()));
    std::size_t run = cr != nullptr ? static_cast<std::size_t>(cr - data) : chunk.size();
    if (run > 0) {
      // The block is looked at for NULs once; only a line that holds one
      // goes byte by byte.
      if (run <= before_nul_.from_here(log_.position(), chunk, find_nul)) {
        append(data, run);
      } else {
        for (std::size_t i = 0; i < run; ++i) {
          if (data[i] != 0) append(&data[i], 1);
        }
        in_place = false;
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
  return in_place;
}

LogLine LogLineReader::read_line() {
  current_ ^= 1;
  columns_ = buffers_[current_].get();
  filled_ = 0;
  const std::string_view block = log_.buffered();
  const std::uint64_t start = log_.position();
  const bool in_place = take_usual_line(block) || take_line_in_runs(block, start);
  // The columns after the line's own are blank already, up to where the line
  // this buffer held before ended.
  std::size_t& filled_before = filled_in_[current_];
  if (filled_ < filled_before) std::memset(columns_ + filled_, ' ', filled_before - filled_);
  filled_before = filled_;
  LogLine line(std::string_view(columns_, kLineColumns), filled_, kLineColumns + kSearchSlack);
  line.start = start;
  // Reading up to the block's end has refilled the buffer, or will at the
  // next look: the block is then no longer there to be looked at.
  if (in_place && log_.position() - start < block.size()) line.block_from_here = block;
  return line;
}

// How far ahead the next place of a text is looked for at a time: a few
// dozen lines, so that a text a call's lines seldom hold costs one search
// for many lines, while a call among other days' lines does not look far
// past its own.
constexpr std::size_t kLookAhead = 1024;

bool TextAhead::search(const LogLine& line) {
  // A text ending in blanks may run into the blanks after the line.
  if (line.block_from_here.empty() || text_.trailing_blanks > 0) {
    return position_of(line, text_) != 0;
  }
  const std::uint64_t here = line.start;
  const std::string_view ahead = line.block_from_here.substr(0, kLookAhead);
  const std::size_t at = find_text(ahead.data(), ahead.size(), line.block_from_here.size(), text_);
  searched_from_ = here;
  searched_to_ = here + ahead.size();
  found_ = at != kTextNotFound;
  next_ = found_ ? here + at : 0;
  return found_ && next_ + text_.text.size() <= here + line.filled;
}

void LogLineReader::skip_lines_without(const LogText& text, std::uint64_t known_place) {
  for (;; known_place = kUnknownPlace) {
    const std::string_view block = log_.buffered();
    if (block.empty()) return;
    // Up to the first NUL or LF before a CR, every CR ends a line and the
    // line's columns are its bytes as they stand.
    const std::uint64_t here = log_.position();
    std::size_t clear = before_nul_.from_here(here, block, find_nul);
    const std::size_t before_lf_cr = before_lf_cr_.from_here(here, block, find_lf_cr);
    if (before_lf_cr < clear) clear = before_lf_cr;

    // The lines up to the last CR before the text, or before the end of the
    // clear stretch, cannot hold it; the line after that CR is the one to
    // read (and with no CR, the line here).
    // A place known already is the first from here, and tells whether the
    // clear stretch holds the text.
    std::size_t found = kTextNotFound;
    if (known_place == kUnknownPlace || known_place < here) {
      found = find_text(block.data(), clear, block.size(), text);
    } else if (known_place - here + text.text.size() <= clear) {
      found = static_cast<std::size_t>(known_place - here);
    }
    const std::size_t cr = last_cr_before(block, found != kTextNotFound ? found : clear);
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
