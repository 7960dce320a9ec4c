#include "configure/answer_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "configure/typed_answer.h"
#include "shared/run_time_stop.h"
#include "shared/signal_restore.h"

namespace tsc::configure {
namespace {

// Keeps the terminal in its line mode, with echo, while a line is typed, and
// puts back whatever mode it was in afterwards.
class TypingMode {
 public:
  explicit TypingMode(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    constexpr tcflag_t kWanted = ICANON | ECHO;
    if ((saved_.c_lflag & kWanted) == kWanted) return;
    termios typing = saved_;
    typing.c_lflag |= kWanted;
    changed_ = tcsetattr(fd_, TCSANOW, &typing) == 0;
    // Ctrl-C or a hang-up while the line is typed must still give the
    // terminal back in the mode it was found in.
    if (changed_) set_signal_restore_modes(fd_, &saved_);
  }
  ~TypingMode() {
    if (!changed_) return;
    tcsetattr(fd_, TCSANOW, &saved_);
    set_signal_restore_modes(fd_, nullptr);
  }
  TypingMode(const TypingMode&) = delete;
  TypingMode& operator=(const TypingMode&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool changed_ = false;
};

}  // namespace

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
  std::optional<TypingMode> typing;
  if (terminal_) typing.emplace(fd_);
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
