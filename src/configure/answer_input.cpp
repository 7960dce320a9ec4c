/*
 * Takes answers one line at a time from a descriptor, through a buffer that outlives each call, so
 * bytes read past one line's end wait for the next. A line is held to kMaxAnswerLength, counted
 * after conversion to CP437 when the input is UTF-8. The state kept about a line describes the
 * latest one.
 */
#include "configure/answer_input.h"

#include <unistd.h>

#include <cerrno>

#include "configure/typed_answer.h"
#include "shared/console.h"
#include "shared/cp437.h"
#include "shared/dos_error_text.h"
#include "shared/run_time_stop.h"
#include "shared/terminal_modes.h"

namespace tsc::configure {

namespace {

// The most bytes one typed character takes in UTF-8.
constexpr std::size_t kMaxCharacterBytes = 4;

}  // namespace

AnswerInput::AnswerInput(int fd, bool terminal, bool utf8)
    : fd_(fd), terminal_(terminal), utf8_(utf8) {}

AnswerInput AnswerInput::for_standard_input() {
  const bool terminal = isatty(STDIN_FILENO) != 0;
  return AnswerInput(STDIN_FILENO, terminal, terminal && locale_is_utf8());
}

int AnswerInput::next_byte() {
  if (pos_ == end_) {
    ssize_t n;
    do {
      n = ::read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw RunTimeStop(dos_error_text(errno));
    if (n == 0) return -1;
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
  }
  // Unsigned, so that byte 0xFF comes back as 255 and not as the -1 that means end of input.
  return static_cast<unsigned char>(buffer_[pos_++]);
}

std::optional<std::string> AnswerInput::read_line() {
  // The terminal's line mode with echo while the line is typed, whatever mode
  // it was in, and that mode back afterwards.
  std::optional<TerminalModes> typing;
  if (terminal_) typing.emplace(fd_, line_with_echo);
  const std::size_t most = utf8_ ? kMaxAnswerLength * kMaxCharacterBytes : kMaxAnswerLength;
  std::string line;
  bool any = false;
  for (;;) {
    int c = next_byte();
    if (c < 0 && !any) return std::nullopt;
    if (c < 0) break;
    // The flag outlives the call: "A\r\nB\n" gives "A", then "B", with no empty answer between.
    bool lf_of_crlf = after_cr_ && c == '\n';
    after_cr_ = c == '\r';
    if (lf_of_crlf) continue;
    any = true;
    if (c == '\n' || c == '\r') break;
    // Bytes over the limit are still read, so they cannot become the next answer.
    if (line.size() < most) line.push_back(static_cast<char>(c));
  }
  replaced_ = false;
  typed_ = line.size();
  if (!utf8_) return line;
  line = utf8_to_cp437(line, &replaced_);
  // Taken before the cut below, so it can exceed kMaxAnswerLength.
  typed_ = line.size();
  if (line.size() > kMaxAnswerLength) line.resize(kMaxAnswerLength);
  return line;
}

}  // namespace tsc::configure
