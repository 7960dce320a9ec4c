#include "shared/console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "shared/ascii_case.h"
#include "shared/cp437.h"
#include "shared/file_descriptor.h"
#include "shared/pc_colour.h"
#include "shared/terminal_restore.h"

namespace tsc {
namespace {

constexpr char kEnterAlternate[] = "\x1b[?1049h\x1b[H\x1b[2J";
constexpr char kLeaveAlternate[] = "\x1b[0m\x1b[?1049l";
constexpr char kClear[] = "\x1b[H\x1b[2J";
// How long the bytes of one key may lag behind its first.
constexpr int kRestOfKeyMs = 50;

// Whether a terminal of the type TERM names takes escape sequences.
bool takes_escapes() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

bool locale_is_utf8() {
  // The locale is named by LC_ALL, else LC_CTYPE, else LANG, and its name
  // carries the character set ("C.UTF-8", "en_US.utf8"): reading it there
  // loads no locale data. None, C, POSIX or a name without a character set
  // is no UTF-8.
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return false;
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return false;
  std::string codeset;
  for (const char* c = dot + 1; *c != '\0' && *c != '@'; ++c) {
    if (*c != '-') codeset += upper_ascii(*c);
  }
  return codeset == "UTF8";
}

Console::Console(int fd, bool terminal, bool utf8) : fd_(fd), terminal_(terminal), utf8_(utf8) {}

Console Console::for_standard_output() {
  // The console is only a display: a reader that went away must not end the
  // run before its files are complete. A failed write to it is let go.
  signal(SIGPIPE, SIG_IGN);
  const bool tty = isatty(STDOUT_FILENO);
  return Console(STDOUT_FILENO, tty && takes_escapes(), locale_is_utf8());
}

Console::Console(Console&& other) noexcept
    : fd_(other.fd_),
      terminal_(other.terminal_),
      utf8_(other.utf8_),
      active_(other.active_),
      at_line_start_(other.at_line_start_),
      held_(other.held_),
      pending_(std::move(other.pending_)) {
  other.active_ = false;
  other.held_ = false;
}

Console::~Console() {
  end();
}

void Console::emit(std::string_view bytes) {
  if (held_) {
    pending_ += bytes;
    return;
  }
  write_all(fd_, bytes);
}

void Console::flush() {
  held_ = false;
  if (pending_.empty()) return;
  write_all(fd_, pending_);
  pending_.clear();
}

void Console::begin() {
  if (!terminal_ || active_) return;
  active_ = true;
  arm_signal_restore(fd_, kLeaveAlternate);
  emit(kEnterAlternate);
  at_line_start_ = true;
}

void Console::clear() {
  if (terminal_) emit(kClear);
  at_line_start_ = true;
}

void Console::set_colour(int pc_colour) {
  if (terminal_) emit(sgr_foreground_on_black(pc_colour & 15));
}

void Console::write(std::string_view text) {
  if (text.empty()) return;
  if (utf8_) {
    emit(cp437_to_utf8(text));
  } else {
    emit(text);
  }
  at_line_start_ = false;
}

void Console::write_line(std::string_view text) {
  write(text);
  emit("\n");
  at_line_start_ = true;
}

void Console::wait_for_key() {
  flush();
  if (!isatty(STDIN_FILENO)) return;
  TerminalModes keys(STDIN_FILENO, key_at_a_time);
  // A short pause first, so a key that was already on its way is not taken as
  // the answer.
  usleep(250 * 1000);
  tcflush(STDIN_FILENO, TCIFLUSH);
  // One key may be several bytes (an arrow key sends three): all of it is
  // taken, with whatever follows within a moment, so none of it reaches the
  // shell afterwards.
  char key[64];
  while (::read(STDIN_FILENO, key, sizeof key) < 0 && errno == EINTR) {
  }
  pollfd more{STDIN_FILENO, POLLIN, 0};
  while (poll(&more, 1, kRestOfKeyMs) > 0 && ::read(STDIN_FILENO, key, sizeof key) > 0) {
  }
  tcflush(STDIN_FILENO, TCIFLUSH);
}

void Console::retype_line(std::string_view prompt, std::string_view line, std::size_t echoed) {
  if (!terminal_) return;
  winsize size{};
  const std::size_t width =
      ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  const std::size_t rows = std::max<std::size_t>(1, (prompt.size() + echoed + width - 1) / width);
  emit("\x1b[" + std::to_string(rows) + "A\r");
  write(prompt);
  write(line);
  // Whatever of the echo stands after it goes.
  emit("\x1b[J\n");
  at_line_start_ = true;
}

bool Console::end() {
  if (!active_) {
    flush();
    return false;
  }
  active_ = false;
  emit(kLeaveAlternate);
  flush();
  disarm_signal_restore();
  return true;
}

int report_stop(Console& console, const RunTimeStop& stop, std::string_view module) {
  std::string message = stop_message(stop, module);
  if (!console.at_line_start()) console.write_line("");
  console.write_line(message);
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    console.write_line("");
    console.write("Hit any key to return to system");
    console.wait_for_key();
    console.write_line("");
  }
  if (console.end()) {
    // The alternate screen is gone with the message on it: say it again.
    message.push_back('\n');
    Console plain(console.fd(), false, false);
    plain.write(message);
  }
  return kStopExitCode;
}

int run_with_stop(Console& console, std::string_view module, const std::function<int()>& body) {
  try {
    return body();
  } catch (const RunTimeStop& stop) {
    return report_stop(console, stop, module);
  } catch (const std::bad_alloc&) {
    return report_stop(console, RunTimeStop(kOutOfMemory), module);
  }
}

}  // namespace tsc
