#include "configure/answer_input.h"

#include <unistd.h>

#include <cerrno>

#include "configure/typed_answer.h"
#include "shared/dos_error_text.h"
#include "shared/run_time_stop.h"
#include "shared/terminal_modes.h"

namespace tsc::configure {

AnswerInput::AnswerInput(int fd, bool terminal) : fd_(fd), terminal_(terminal) {}

AnswerInput AnswerInput::for_standard_input() {
  return AnswerInput(STDIN_FILENO, isatty(STDIN_FILENO) != 0);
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
  return static_cast<unsigned char>(buffer_[pos_++]);
}

std::optional<std::string> AnswerInput::read_line() {
  // The terminal's line mode with echo while the line is typed, whatever mode
  // it was in, and that mode back afterwards.
  std::optional<TerminalModes> typing;
  if (terminal_) typing.emplace(fd_, line_with_echo);
  std::string line;
  bool any = false;
  for (;;) {
    int c = next_byte();
    if (c < 0) {
      if (!any) return std::nullopt;
      return line;
    }
    bool lf_of_crlf = after_cr_ && c == '\n';
    after_cr_ = c == '\r';
    if (lf_of_crlf) continue;
    any = true;
    if (c == '\n' || c == '\r') return line;
    if (line.size() < kMaxAnswerLength) line.push_back(static_cast<char>(c));
  }
}

}  // namespace tsc::configure
