#include "viewer/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <vector>

#include "shared/file_descriptor.h"
#include "shared/terminal_restore.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"
#include "viewer/terminal/key_decoder.h"
#include "viewer/terminal/terminal_writer.h"
#include "viewer/terminal/terminfo_codes.h"

namespace tsc::viewer {

namespace {

// How long the rest of a key sequence may take after its Esc. Short, so that
// Esc on its own answers at once, and long enough for a terminal across a
// network to send the whole sequence.
constexpr int kEscDelayMs = 25;
// A key sequence longer than this is not one; the reader's keys are not held
// back behind it.
constexpr std::size_t kMaxPending = 32;
// Ctrl-C as the terminal sends it in raw mode.
constexpr std::uint8_t kCtrlC = 3;

bool no_color_requested() {
  // Anyone who sets NO_COLOR to a non-empty value wants no colours.
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && v[0] != '\0';
}

std::string terminal_type() {
  const char* term = std::getenv("TERM");
  return term != nullptr ? term : "";
}

// A resize, or being continued after a stop, only sets its flag and wakes the
// key wait through a pipe; the repaint happens there, outside the handler.
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
int g_wake_fd = -1;

void wake_key_wait() {
  if (g_wake_fd < 0) return;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(g_wake_fd, &byte, 1);
}

void on_resize(int) {
  const int saved_errno = errno;
  g_resized = 1;
  wake_key_wait();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  g_continued = 1;
  wake_key_wait();
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), struct sigaction* before) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, before);
}

// What the bytes 0x80..0xFF stand for in the locale's 8-bit character set.
std::array<char32_t, 128> high_bytes_of_locale() {
  std::array<char32_t, 128> high{};
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char c = static_cast<char>(b);
    wchar_t wc = 0;
    std::mbstate_t state{};
    if (std::mbrtowc(&wc, &c, 1, &state) == 1) high[b - 0x80] = static_cast<char32_t>(wc);
  }
  return high;
}

}  // namespace

std::string small_terminal_notice(int cols, int rows) {
  return "tsc-doc needs a terminal of at least " + std::to_string(kNeededCols) + " x " +
         std::to_string(kNeededRows) + "; this one is " + std::to_string(cols) + " x " +
         std::to_string(rows) + ".";
}

std::string refusal_text(SessionStart why) {
  const std::string term = terminal_type();
  switch (why) {
    case SessionStart::not_a_terminal:
      return "tsc-doc: the manual needs a terminal on standard input and output";
    case SessionStart::unknown_terminal:
      if (term.empty()) return "tsc-doc: TERM is not set, so the terminal is not known";
      return "tsc-doc: the terminal database does not know the terminal \"" + term + "\" (TERM)";
    case SessionStart::cannot_address:
      return "tsc-doc: the terminal \"" + term +
             "\" cannot move its cursor, which the manual needs";
    case SessionStart::started:
      break;
  }
  return {};
}

struct TerminalSession::Session {
  termios saved{};
  termios raw{};
  struct sigaction saved_resize {};
  struct sigaction saved_continue {};
  TerminalCodes codes;
  TerminalKeys keys;
  TerminalWriter writer{codes, kFirstTextRow, kLastTextRow};
  int wake[2] = {-1, -1};
  int cols = kNeededCols;
  int rows = kNeededRows;
  // The grid last shown, for a repaint after a resize.
  CellGrid shown;
  bool have_shown = false;
  bool showing_notice = false;

  std::vector<unsigned char> pending;  // read, but not yet a whole key
  std::deque<Key> ready;               // decoded, not yet taken

  // The bytes go out whole: a stop that gives the terminal back comes after.
  static void emit(const std::string& bytes) {
    const SignalsHeld held(Held::stops);
    write_all(STDOUT_FILENO, bytes);
  }
  void take_modes(const termios& modes);
  void read_size();
  void show(const CellGrid& grid);
  void repaint();
  void take_back();
  void catch_up();
  bool wait(int timeout_ms, bool for_input);
  bool read_input();
  void collect_keys(bool block);
  bool front_is_for_the_viewer();
  [[noreturn]] void terminal_gone();
};

void TerminalSession::Session::read_size() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  } else if (codes.columns > 0 && codes.lines > 0) {
    cols = codes.columns;
    rows = codes.lines;
  }
  writer.set_size(cols, rows);
}

void TerminalSession::Session::show(const CellGrid& grid) {
  shown = grid;
  have_shown = true;
  if (!terminal_fits(cols, rows)) {
    if (!showing_notice) emit(writer.notice(small_terminal_notice(cols, rows)));
    showing_notice = true;
    return;
  }
  showing_notice = false;
  emit(writer.update(grid));
}

void TerminalSession::Session::take_modes(const termios& modes) {
  // In the background the terminal stops the viewer here (SIGTTOU) until it is
  // brought to the foreground; continued, it sets the modes then.
  while (::tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) != 0) {
    if (errno != EINTR) terminal_gone();
  }
}

void TerminalSession::Session::repaint() {
  // All of it, at the size the terminal has now: it may have lost or moved
  // what it showed.
  read_size();
  writer.forget();
  showing_notice = false;
  set_signal_restore_bytes(writer.leave());
  if (have_shown) show(shown);
}

void TerminalSession::Session::take_back() {
  // Continued after a stop: the shell had the terminal meanwhile, in its own
  // modes and on its own screen, or may have had it.
  const SignalsHeld held(Held::stops);
  take_modes(raw);
  set_signal_restore_modes(STDIN_FILENO, &saved);
  writer.after_leave();
  emit(writer.enter());
  repaint();
}

// Sees to a resize, or to being continued, since the last look: before
// anything is drawn, so that nothing goes to a screen that is not the
// viewer's.
void TerminalSession::Session::catch_up() {
  if (g_continued) {
    g_continued = 0;
    g_resized = 0;
    take_back();
  }
  if (g_resized) {
    g_resized = 0;
    repaint();
  }
}

// Waits until the terminal has bytes to read (for_input) or the time is up,
// seeing to every resize and continue meanwhile; a timeout below 0 waits
// without end. Returns whether there are bytes to read.
bool TerminalSession::Session::wait(int timeout_ms, bool for_input) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    catch_up();
    int left = -1;
    if (timeout_ms >= 0) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      left = ms > 0 ? static_cast<int>(ms) : 0;
    }
    pollfd fds[2] = {{wake[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int r = ::poll(fds, for_input ? 2 : 1, left);
    if (r < 0) {
      if (errno != EINTR) terminal_gone();
      continue;
    }
    if (r == 0) return false;
    if (fds[0].revents != 0) {
      char drained[64];
      while (::read(wake[0], drained, sizeof drained) > 0) {
      }
    }
    if (for_input && fds[1].revents != 0) return true;
  }
}

// Takes what the terminal has sent; false when nothing came after all.
bool TerminalSession::Session::read_input() {
  unsigned char buf[256];
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) {
    pending.insert(pending.end(), buf, buf + n);
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // The end of the input, or a read that fails: the terminal has gone.
  terminal_gone();
}

void TerminalSession::Session::terminal_gone() {
  // End the way a closed window ends the viewer. Where hangups are ignored
  // (under nohup) there is still no one left to read keys from.
  std::raise(SIGHUP);
  restore_terminal_now();
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  std::_Exit(128 + SIGHUP);
}

void TerminalSession::Session::collect_keys(bool block) {
  if (pending.empty()) {
    if (!wait(block ? -1 : 0, true) || !read_input()) return;
  }
  while (!pending.empty()) {
    Decoded d = decode_key(pending, pending.size() < kMaxPending, keys);
    if (d.consumed == 0) {
      // A start that may grow into a longer key: give the rest a moment.
      if (wait(kEscDelayMs, true) && read_input()) continue;
      d = decode_key(pending, false, keys);
    }
    if (d.key) ready.push_back(*d.key);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(d.consumed));
    // Keys typed ahead are taken now, so that key_waiting sees them.
    if (pending.empty() && wait(0, true)) read_input();
  }
}

// Whether the first key ready goes to the viewer. Ctrl-C ends the viewer
// wherever it is, as the terminal's own interrupt would; at the notice of a
// terminal too small, so do Q and Esc, and every other key is dropped, so
// that nothing typed there acts once the terminal is large enough.
bool TerminalSession::Session::front_is_for_the_viewer() {
  const Key k = ready.front();
  if (k == Key{kCtrlC, false}) throw ReaderEnds{};
  if (!showing_notice) return true;
  if (k == Key{'q', false} || k == Key{'Q', false} || k == Key{kKeyEsc, false}) {
    throw ReaderEnds{};
  }
  ready.pop_front();
  return false;
}

TerminalSession::TerminalSession() = default;

TerminalSession::~TerminalSession() {
  stop();
}

SessionStart TerminalSession::start() {
  if (session_) return SessionStart::started;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return SessionStart::not_a_terminal;
  std::setlocale(LC_CTYPE, "");
  std::optional<TerminalCodes> codes = load_terminal_codes(terminal_type(), no_color_requested());
  if (!codes) return SessionStart::unknown_terminal;
  if (!codes->addresses_cursor()) return SessionStart::cannot_address;

  auto s = std::make_unique<Session>();
  if (::tcgetattr(STDIN_FILENO, &s->saved) != 0) return SessionStart::not_a_terminal;
  const bool utf8 = locale_charset_is_utf8();
  s->codes = std::move(*codes);
  s->codes.glyphs = glyphs_for_locale(utf8);
  s->keys.sequences = s->codes.keys;
  s->keys.utf8 = utf8;
  if (!utf8) s->keys.high_bytes = high_bytes_of_locale();
  if (::pipe2(s->wake, O_CLOEXEC | O_NONBLOCK) != 0) return SessionStart::not_a_terminal;
  g_wake_fd = s->wake[1];

  // From here on a signal that ends the viewer gives the terminal back, and a
  // stop gives it back until the viewer is continued; a stop asked during the
  // set-up comes after it.
  const SignalsHeld held(Held::stops);
  arm_signal_restore(STDOUT_FILENO, "");
  set_signal_restore_modes(STDIN_FILENO, &s->saved);
  arm_stop_restore();
  // Ctrl+Z is a key like any other (no ISIG): the reader stops the viewer
  // from the shell, if at all.
  s->raw = s->saved;
  ::cfmakeraw(&s->raw);
  s->raw.c_cc[VMIN] = 1;
  s->raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &s->raw);
  install(SIGWINCH, on_resize, &s->saved_resize);
  install(SIGCONT, on_continue, &s->saved_continue);

  s->read_size();
  Session::emit(s->writer.enter());
  set_signal_restore_bytes(s->writer.leave());
  session_ = std::move(s);
  return SessionStart::started;
}

void TerminalSession::stop() {
  if (!session_) return;
  // A stop asked meanwhile comes once the terminal is back as it was found.
  const SignalsHeld held(Held::stops);
  Session::emit(session_->writer.release());
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &session_->saved);
  ::sigaction(SIGWINCH, &session_->saved_resize, nullptr);
  ::sigaction(SIGCONT, &session_->saved_continue, nullptr);
  g_wake_fd = -1;
  ::close(session_->wake[0]);
  ::close(session_->wake[1]);
  disarm_signal_restore();
  set_signal_restore_modes(STDIN_FILENO, nullptr);
  session_.reset();
}

Key TerminalSession::read_key(const CellGrid& grid) {
  // Without a terminal no key will ever come; the pager's own key to end is
  // the only useful answer.
  if (!session_) return Key{'Q', false};
  session_->catch_up();
  session_->show(grid);
  for (;;) {
    while (session_->ready.empty()) session_->collect_keys(true);
    if (session_->front_is_for_the_viewer()) break;
  }
  const Key k = session_->ready.front();
  session_->ready.pop_front();
  return k;
}

bool TerminalSession::key_waiting(const CellGrid& grid) {
  if (!session_) return false;
  session_->catch_up();
  session_->show(grid);
  for (;;) {
    if (session_->ready.empty()) session_->collect_keys(false);
    if (session_->ready.empty()) return false;
    if (session_->front_is_for_the_viewer()) return true;
  }
}

void TerminalSession::pause_ms(const CellGrid& grid, int ms) {
  if (!session_) return;
  session_->catch_up();
  session_->show(grid);
  // Keys typed meanwhile wait for their turn; only a resize is seen to.
  session_->wait(ms, false);
}

void TerminalSession::bell() {
  if (session_) Session::emit(session_->writer.bell());
}

bool TerminalSession::colour_display() const {
  return session_ != nullptr && session_->codes.depth != ColourDepth::none;
}

}  // namespace tsc::viewer
