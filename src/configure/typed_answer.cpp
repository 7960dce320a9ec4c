/*
 * Turns the bytes of a descriptor into answer lines, and a line into one text or number. read_line
 * draws on next_byte's buffer, which may already hold later lines, so one AnswerInput has to serve
 * the whole input. The parsers keep no state and report a surplus value through accepted.
 */
#include "configure/typed_answer.h"

#include <unistd.h>

#include <cerrno>

#include "shared/console.h"
#include "shared/cp437.h"
#include "shared/dos_file.h"
#include "shared/run_time_stop.h"
#include "shared/terminal_restore.h"
#include "shared/text_file.h"

namespace tsc::configure {
namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';

bool is_blank_or_tab(char c) {
  return c == ' ' || c == '\t';
}

std::size_t skip_blanks_and_tabs(std::string_view line, std::size_t pos) {
  while (pos < line.size() && is_blank_or_tab(line[pos])) ++pos;
  return pos;
}

// Whether only blanks and tabs stand from pos to the end of the line.
bool only_blanks_from(std::string_view line, std::size_t pos) {
  return skip_blanks_and_tabs(line, pos) == line.size();
}

// The most bytes one typed character takes in UTF-8.
constexpr std::size_t kMaxCharacterBytes = 4;

}  // namespace

TextAnswer parse_text_answer(std::string_view line) {
  std::size_t start = skip_blanks_and_tabs(line, 0);
  if (start < line.size() && line[start] == kQuote) {
    std::size_t close = line.find(kQuote, start + 1);
    if (close == std::string_view::npos) return {std::string(line.substr(start + 1)), true};
    std::string value(line.substr(start + 1, close - start - 1));
    return {value, only_blanks_from(line, close + 1)};
  }
  // For "AB ,C" the comma is at 3 and the size is 5: the value is "AB", not accepted. A comma with
  // nothing after it is refused too.
  std::size_t end = line.find(kComma, start);
  if (end == std::string_view::npos) end = line.size();
  std::string value(line.substr(start, end - start));
  while (!value.empty() && value.back() == ' ') value.pop_back();
  // A comma ends the value; whatever comes with it is a second value.
  return {value, end == line.size()};
}

NumberAnswer parse_number_answer(std::string_view line) {
  std::size_t start = skip_blanks_and_tabs(line, 0);
  std::size_t used = 0;
  double value = parse_number_prefix(line.substr(start), true, &used);
  return {value, only_blanks_from(line, start + used)};
}

AnswerInput::AnswerInput(int fd, bool terminal, bool utf8)
    : fd_(fd), terminal_(terminal), utf8_(utf8) {}

AnswerInput AnswerInput::for_standard_input() {
  const bool terminal = isatty(STDIN_FILENO) != 0;
  return AnswerInput(STDIN_FILENO, terminal, terminal && locale_is_utf8());
}

int AnswerInput::next_byte() {
  if (pos_ == end_) {
    ssize_t n;
    // A read broken off by a signal is tried again instead of ending the run.
    do {
      n = ::read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw RunTimeStop(dos_error_text(errno));
    if (n == 0) return -1;
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
  }
  // Unsigned, so that a byte of 0xFF comes back as 255 and not as the -1 that means the end.
  return static_cast<unsigned char>(buffer_[pos_++]);
}

std::optional<std::string> AnswerInput::read_line() {
  // The terminal's line mode with echo while the line is typed, whatever mode
  // it was in, and that mode back afterwards.
  std::optional<TerminalModes> typing;
  if (terminal_) typing.emplace(fd_, line_with_echo);
  // In UTF-8 the limit is 255 * 4 = 1020 bytes, so that 255 characters fit whatever their length.
  const std::size_t most = utf8_ ? kMaxAnswerLength * kMaxCharacterBytes : kMaxAnswerLength;
  std::string line;
  bool any = false;
  for (;;) {
    int c = next_byte();
    if (c < 0 && !any) return std::nullopt;
    if (c < 0) break;
    // A CR ends the line at once, without waiting for an LF. The flag outlives the call, so that
    // an LF coming next is skipped and not taken as an empty answer.
    bool lf_of_crlf = after_cr_ && c == '\n';
    after_cr_ = c == '\r';
    if (lf_of_crlf) continue;
    any = true;
    if (c == '\n' || c == '\r') break;
    // Bytes past the limit are still read up to the line end, or they would become the next
    // answer.
    if (line.size() < most) line.push_back(static_cast<char>(c));
  }
  replaced_ = false;
  typed_ = line.size();
  if (!utf8_) return line;
  line = utf8_to_cp437(line, &replaced_);
  // Counted before the cut, since the echo showed the characters beyond 255 as well.
  typed_ = line.size();
  if (line.size() > kMaxAnswerLength) line.resize(kMaxAnswerLength);
  return line;
}

}  // namespace tsc::configure
