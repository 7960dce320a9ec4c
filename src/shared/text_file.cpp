/*
 * Reads text and number items from a file, a stretch of a shared source or memory, and writes
 * lines of text and numbers. Whatever a ByteReader draws on, refill brings in the next block, and
 * the item readers see one run of bytes through peek and get, so a CR LF split between two blocks
 * needs no special care. An item reader also takes the separator after its value, when there is
 * one, which leaves the reader at the next item. Number items are collected as text first and then
 * converted by parse_number_prefix.
 */
#include "shared/text_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "shared/ascii_case.h"

namespace tsc {

ByteReader::ByteReader(InputFile& file, std::size_t buffer_size)
    // Not zeroed: a buffer that is only ever read into, and a small file
    // touches no more of it than its own size.
    : file_(&file),
      buffer_(new char[buffer_size]),
      block_(buffer_.get()),
      block_size_(buffer_size) {
  // An empty block: with pos_ equal to end_, the first peek calls refill, so nothing is read
  // before a byte is wanted.
  block_start_ = pos_ = end_ = block_;
}

ByteReader::ByteReader(const ByteSource& source, std::uint64_t from, std::uint64_t to, char* buffer,
                       std::size_t buffer_size)
    : source_(&source), source_at_(from), source_to_(to), block_(buffer), block_size_(buffer_size) {
  block_start_ = pos_ = end_ = block_;
}

ByteReader::ByteReader(std::string_view bytes, std::size_t block_size) {
  // The mark is looked for once over all the bytes, so ended_at_mark_ is already set before the
  // first byte is taken, unlike with a file, where refill finds the mark on the way.
  const void* mark = std::memchr(bytes.data(), kEndOfFileMark, bytes.size());
  if (mark != nullptr) bytes = bytes.substr(0, static_cast<const char*>(mark) - bytes.data());
  ended_at_mark_ = mark != nullptr;
  if (block_size == 0) {
    // One block: the bytes where they are.
    block_start_ = pos_ = bytes.data();
    end_ = bytes.data() + bytes.size();
    // There is no buffer in this form, so refill must stop at once when the bytes run out.
    ended_ = true;
    return;
  }
  // Block by block through a buffer of the block's size, as from a file.
  memory_ = bytes;
  block_size_ = block_size;
  buffer_.reset(new char[block_size]);
  block_ = buffer_.get();
  block_start_ = pos_ = end_ = block_;
}

// Called only when the current block is used up, since it overwrites the block. Returns whether
// there is a byte at pos_ now; once the end has been seen it reads no more.
bool ByteReader::refill() {
  if (ended_) return false;
  std::size_t n = 0;
  if (file_ != nullptr) {
    n = file_->read(block_, block_size_);
  } else if (source_ != nullptr) {
    // With kToEnd this is far more than a block, so the source's own end stops the reading. A
    // stretch from 100 to 250 in blocks of 100 asks for 100 bytes, then 50, then 0.
    const std::uint64_t left = source_to_ - source_at_;
    n = source_->read_at(source_at_, block_,
                         left < block_size_ ? static_cast<std::size_t>(left) : block_size_);
    source_at_ += n;
  } else {
    n = std::min(block_size_, memory_.size());
    if (n > 0) std::memcpy(block_, memory_.data(), n);
    memory_.remove_prefix(n);
  }
  // Counts the finished block before its pointers are reset, which keeps position() running on
  // across blocks: 10 bytes in blocks of 4 give 0, 4, 8 and, at the end, 10.
  before_block_ += static_cast<std::uint64_t>(end_ - block_start_);
  pos_ = end_ = block_;
  if (n == 0) {
    ended_ = true;
    return false;
  }
  const void* mark = std::memchr(pos_, kEndOfFileMark, n);
  if (mark != nullptr) {
    end_ = static_cast<const char*>(mark);
    ended_ = true;
    ended_at_mark_ = true;
    // A mark at the start of the block leaves nothing to hand out. Otherwise the bytes before it
    // are still served, and the next refill stops at ended_.
    return end_ != pos_;
  }
  end_ = pos_ + n;
  return true;
}

std::string_view ByteReader::file_name() const {
  if (source_ != nullptr) return source_->source_name();
  if (file_ == nullptr) return {};
  return file_->name();
}

std::string_view ByteReader::buffered() {
  // The view returned points into the block, so it holds only until the next refill; an empty one
  // means the end of the data.
  if (pos_ == end_) refill();
  return std::string_view(pos_, static_cast<std::size_t>(end_ - pos_));
}

namespace {

constexpr int kQuote = 0x22, kComma = ',', kBlank = ' ', kTab = 0x09;

void skip_blanks(ByteReader& in) {
  while (in.peek() == kBlank) in.get();
}

// After a value: one comma, or one CR with the LF that directly follows it.
void take_separator(ByteReader& in) {
  // Any other byte stays for the next item: after "A" in quotes, a B that follows directly begins
  // an item of its own.
  int c = in.peek();
  if (c == kComma) {
    in.get();
  } else if (c == kCR) {
    in.get();
    if (in.peek() == kLF) in.get();
  }
}

// Adds a byte of a text value: blanks and tabs before the first other byte are
// dropped, and bytes past a string's 255 are read but not kept, so an item of
// any length takes no more memory than that.
void keep_text_byte(std::string& value, int c) {
  if (value.empty() && (c == kBlank || c == kTab)) return;
  if (value.size() < kMaxStringLength) value.push_back(static_cast<char>(c));
}

int digit_value(char c, int radix) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  // The radix check turns 8 and 9 away in octal, and letters too.
  return v < radix ? v : -1;
}

// Gathers digits from `start` on in a double, so a long run loses precision instead of wrapping
// round. "&H1F" goes 1, 31 with 4 bytes used; a bare "&H" is 0 with 2 used.
double parse_radix(std::string_view text, int radix, std::size_t start, std::size_t* used) {
  double value = 0;
  std::size_t i = start;
  while (i < text.size() && digit_value(text[i], radix) >= 0) {
    value = value * radix + digit_value(text[i], radix);
    ++i;
  }
  *used = i;
  return value;
}

}  // namespace

std::string read_text_item(ByteReader& in, SourcePlace where) {
  skip_blanks(in);
  // Checked after the blanks, so a file with nothing but blanks left stops the program rather than
  // giving an empty item.
  if (in.at_end()) throw RunTimeStop(kInputPastEnd, std::string(in.file_name()), where);
  std::string value;
  if (in.peek() == kQuote) {
    in.get();
    // Commas, CR, LF and zero bytes are kept here, and so are blanks at the end, which an unquoted
    // value loses. A missing closing quote lets the value run to the end of the data.
    for (int c = in.get(); c >= 0 && c != kQuote; c = in.get()) keep_text_byte(value, c);
    skip_blanks(in);
    take_separator(in);
    return value;
  }
  // A CR right after a dropped LF does not end the item but is kept as a byte of it: A, LF, CR, B
  // reads as A, CR, B.
  bool after_dropped_lf = false;
  for (int c = in.peek(); c >= 0; c = in.peek()) {
    if (c == kComma) {
      in.get();
      break;
    }
    if (c == kCR && !after_dropped_lf) {
      take_separator(in);
      break;
    }
    in.get();
    after_dropped_lf = c == kLF;
    if (c == 0 || c == kLF) continue;
    keep_text_byte(value, c);
  }
  while (!value.empty() && value.back() == kBlank) value.pop_back();
  return value;
}

double read_number_item(ByteReader& in, SourcePlace where) {
  skip_blanks(in);
  if (in.at_end()) throw RunTimeStop(kInputPastEnd, std::string(in.file_name()), where);
  std::string run;
  // An LF does not end the run. In "12 34," the blank ends the first number, and with no separator
  // to take, the next read gives 34.
  for (int c = in.peek(); c >= 0 && c != kBlank && c != kComma && c != kCR; c = in.peek()) {
    in.get();
    if (run.size() < kMaxStringLength) run.push_back(static_cast<char>(c));
  }
  skip_blanks(in);
  take_separator(in);
  std::size_t used = 0;
  // Radix prefixes are off for files, so "&H10" as an item reads as 0.
  return parse_number_prefix(run, false, &used);
}

// Rewrites the number into `number` and tracks the bytes of `text` apart from it, as the two can
// differ in length. "-1.5D3x" becomes "-1.5e3", giving -1500 with 6 bytes used.
double parse_number_prefix(std::string_view text, bool radix_prefixes, std::size_t* used) {
  *used = 0;
  if (radix_prefixes && text.size() >= 2 && text[0] == '&') {
    char kind = text[1];
    if (kind == 'H' || kind == 'h') return parse_radix(text, 16, 2, used);
    if (kind == 'O' || kind == 'o') return parse_radix(text, 8, 2, used);
    return 0;
  }
  // Collected into the form std::from_chars reads: no plus sign, E for the exponent.
  std::string number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number.push_back('-');
    ++i;
  }
  // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." and "-" are
  // not.
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) number.push_back(text[i++]), ++digits;
  if (i < text.size() && text[i] == '.') {
    number.push_back(text[i++]);
    while (i < text.size() && is_digit(text[i])) number.push_back(text[i++]), ++digits;
  }
  if (digits == 0) return 0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      if (text[j] == '-') exponent.push_back('-');
      ++j;
    }
    std::size_t exp_digits = 0;
    while (j < text.size() && is_digit(text[j])) exponent.push_back(text[j++]), ++exp_digits;
    // A bare exponent letter still belongs to the number, as "1E" reads as 1.
    end = j;
    if (exp_digits > 0) number += exponent;
  }
  double value = 0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // std::from_chars leaves `value` at 0 when the result does not fit, so the sign has to come from
  // the text: "-1e999" gives -HUGE_VAL, and "1e-999" gives 0.
  if (result.ec == std::errc::result_out_of_range) {
    value = std::signbit(value) || number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    bool tiny = number.find("e-") != std::string::npos;
    if (tiny) value = 0;
  }
  *used = end;
  return value;
}

// No quotes are added, so text with a comma in it comes back from read_text_item as two items.
void print_text_line(OutputFile& out, std::string_view text, SourcePlace where) {
  out.write(text, "\r\n", where);
}

void print_number_line(OutputFile& out, double value, SourcePlace where) {
  out.write(number_text(value), where);
  out.write("\r\n", where);
}

std::string number_text(double value) {
  // The test against 0 makes negative zero print as " 0 ".
  std::string s = std::signbit(value) && value != 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  char buf[64];
  std::to_chars_result r;
  // Whole numbers below 1e15 go through an integer, because the shortest form of a double may use
  // an exponent: 100000 would come out as "1e+05".
  if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
    r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(magnitude));
  } else {
    r = std::to_chars(buf, buf + sizeof buf, magnitude);
  }
  s.append(buf, r.ptr);
  s.push_back(' ');
  return s;
}

}  // namespace tsc
