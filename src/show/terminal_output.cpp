#include "show/terminal_output.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shared/cp437.h"
#include "shared/file_descriptor.h"
#include "shared/pc_colour.h"
#include "shared/terminal_restore.h"
#include "show/ansi_art.h"

namespace tsc::show {
namespace {

constexpr char kMore[] = "-- more --";
constexpr std::size_t kMoreLength = sizeof kMore - 1;
// A key sent at once as the prompt appears was on its way before it: the
// wait empties the keyboard buffer after this pause.
constexpr int kPauseBeforeKeyMs = 250;
// How long the bytes of one key may lag behind its first.
constexpr int kRestOfKeyMs = 50;

std::string blinking_attribute(std::uint8_t attr) {
  return sgr_attribute(attr, true);
}

// Set when the show is continued after a stop; the key wait sees to it.
volatile std::sig_atomic_t g_continued = 0;

void on_continue(int) {
  g_continued = 1;
}

// The sysop's terminal while the show runs: colours put back at the end, and
// by the signal handler if a signal ends the show first; while it waits for
// keys, a stop gives the terminal back to the shell until the show goes on.
class TerminalSession {
 public:
  // `colour`: colours are in use, so they are reset at the end. `pauses`:
  // keys are awaited.
  TerminalSession(bool colour, bool pauses, KeyWait key_wait);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Writes to standard output; after a failed write nothing more is written.
  void write(std::string_view bytes);
  // The errno of the first failed write, or 0.
  int error() const { return error_; }
  // Shows the prompt, waits for one key on standard input (a terminal) and
  // takes the prompt off again.
  void wait_at(std::string_view prompt);

 private:
  std::string leave_bytes() const { return colour_ ? sgr_reset() : ""; }

  bool colour_;
  bool pauses_;
  KeyWait key_wait_;
  int error_ = 0;
  struct sigaction saved_continue_ {};
};

TerminalSession::TerminalSession(bool colour, bool pauses, KeyWait key_wait)
    : colour_(colour), pauses_(pauses), key_wait_(key_wait) {
  // The colours are reset if a signal ends the show; the key wait puts back
  // the keyboard mode it changes on its own.
  arm_signal_restore(STDOUT_FILENO, leave_bytes());
  if (!pauses_) return;
  arm_stop_restore();
  struct sigaction sa {};
  sa.sa_handler = on_continue;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGCONT, &sa, &saved_continue_);
}

TerminalSession::~TerminalSession() {
  if (colour_) write(sgr_reset());
  disarm_signal_restore();
  if (pauses_) ::sigaction(SIGCONT, &saved_continue_, nullptr);
}

void TerminalSession::write(std::string_view bytes) {
  // Continued after a stop while the text went out: a signal that ends the
  // show has the colours to put back again.
  if (g_continued) {
    g_continued = 0;
    set_signal_restore_bytes(leave_bytes());
  }
  // The bytes are already the terminal's: written raw.
  if (error_ == 0) error_ = write_all(STDOUT_FILENO, bytes);
}

void TerminalSession::wait_at(std::string_view prompt) {
  write(prompt);
  if (error_ != 0) return;
  key_wait_(prompt);
  set_signal_restore_bytes(leave_bytes());
  write(more_prompt_erase());
}

// The waits below let SIGCONT in only while they wait, so that a continue is
// never missed between a look at its flag and the wait.

// Waits `ms`, or until a signal comes.
void pause_for(int ms, const sigset_t& letting_in) {
  const timespec limit{ms / 1000, (ms % 1000) * 1000000L};
  ::ppoll(nullptr, 0, &limit, &letting_in);
}

// Waits until standard input has bytes; false when a signal came first.
bool wait_for_input(const sigset_t& letting_in) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return ::ppoll(&in, 1, nullptr, &letting_in) > 0;
}

// The keyboard in key-at-a-time mode again after a continue, with the modes
// the shell left as the ones to give back. In the background the terminal
// stops the show here (SIGTTOU) until it is in the foreground again.
void take_keyboard_again() {
  termios shell{};
  if (::tcgetattr(STDIN_FILENO, &shell) != 0) return;
  termios keys = shell;
  key_at_a_time(keys);
  set_signal_restore_modes(STDIN_FILENO, &shell);
  while (::tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0 && errno == EINTR) {
  }
}

}  // namespace

OutputMode choose_output_mode(const StreamFacts& facts) {
  OutputMode mode;
  bool dumb = facts.term == nullptr || *facts.term == '\0' || std::strcmp(facts.term, "dumb") == 0;
  bool no_color = facts.no_color != nullptr && *facts.no_color != '\0';
  mode.colour = facts.output_is_terminal && !dumb && !no_color;
  mode.pauses = facts.output_is_terminal && facts.input_is_terminal;
  return mode;
}

StreamFacts standard_stream_facts() {
  StreamFacts facts;
  facts.input_is_terminal = isatty(STDIN_FILENO) != 0;
  facts.output_is_terminal = isatty(STDOUT_FILENO) != 0;
  facts.term = std::getenv("TERM");
  facts.no_color = std::getenv("NO_COLOR");
  return facts;
}

std::vector<std::string> terminal_pieces(const ScreenModel& screen, bool colour,
                                         const GlyphTable* glyphs, std::size_t columns) {
  SgrSpelling spelling;
  spelling.attribute = colour ? blinking_attribute : nullptr;
  spelling.glyph = append_cp437_utf8;
  spelling.glyphs = glyphs;
  spelling.fill_to = std::min(columns, kScreenColumns);
  // @CLS@ clears the screen, as the board clears the caller's; the terminal's
  // scrollback stays.
  if (colour) spelling.page_start = "\x1b[H\x1b[2J";
  std::vector<std::string> pieces;
  Position from;
  for (const Pause& pause : screen.pauses) {
    Position to{pause.row, pause.column};
    pieces.emplace_back();
    append_sgr_cells(pieces.back(), screen, from, to, spelling);
    from = to;
  }
  pieces.emplace_back();
  append_sgr_cells(pieces.back(), screen, from, end_of(screen), spelling);
  return pieces;
}

std::string more_prompt(bool colour) {
  if (!colour) return kMore;
  return std::string(sgr_reset()) + kMore;
}

std::string more_prompt_erase() {
  // Backspaces and blanks rather than cursor sequences: every terminal takes
  // them, and they leave the rows above alone.
  std::string erase(kMoreLength, '\b');
  erase.append(kMoreLength, ' ');
  erase.append(kMoreLength, '\b');
  return erase;
}

void wait_at_the_prompt(std::string_view prompt) {
  if (!isatty(STDIN_FILENO)) return;
  const TerminalModes keys(STDIN_FILENO, key_at_a_time);
  // Stopped meanwhile, the prompt goes with the terminal given back: it is
  // drawn again where the shell leaves the cursor.
  set_signal_restore_bytes(more_prompt_erase());
  sigset_t continue_only, before;
  sigemptyset(&continue_only);
  sigaddset(&continue_only, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &continue_only, &before);
  sigset_t letting_in = before;
  sigdelset(&letting_in, SIGCONT);
  g_continued = 0;
  bool paused = false;
  for (;;) {
    if (g_continued) {
      g_continued = 0;
      take_keyboard_again();
      set_signal_restore_bytes(more_prompt_erase());
      if (write_all(STDOUT_FILENO, prompt) != 0) break;
      paused = false;
    }
    if (!paused) {
      // A key on its way as the prompt appeared is not the answer.
      pause_for(kPauseBeforeKeyMs, letting_in);
      if (g_continued) continue;
      ::tcflush(STDIN_FILENO, TCIFLUSH);
      paused = true;
    }
    if (wait_for_input(letting_in)) break;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  // One key may be several bytes (an arrow key sends three): all of it is
  // taken, with whatever follows within a moment, so none of it reaches the
  // shell afterwards.
  char key[64];
  pollfd more{STDIN_FILENO, POLLIN, 0};
  while (::poll(&more, 1, kRestOfKeyMs) > 0 && ::read(STDIN_FILENO, key, sizeof key) > 0) {
  }
  ::tcflush(STDIN_FILENO, TCIFLUSH);
}

int show_on_standard_output(const ScreenModel& screen, KeyWait key_wait) {
  const StreamFacts facts = standard_stream_facts();
  const OutputMode mode = choose_output_mode(facts);
  GlyphTable glyphs = glyphs_for_locale(true);
  std::size_t columns = kScreenColumns;
  if (facts.output_is_terminal) {
    // The terminal shows the locale's character set; only its width matters
    // for the fill.
    std::setlocale(LC_CTYPE, "");
    if (!locale_charset_is_utf8()) glyphs = glyphs_for_locale(false);
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
      columns = std::min<std::size_t>(columns, size.ws_col);
    }
  }
  std::vector<std::string> pieces = terminal_pieces(screen, mode.colour, &glyphs, columns);
  TerminalSession terminal(mode.colour, mode.pauses, key_wait);
  terminal.write(pieces[0]);
  for (std::size_t i = 1; i < pieces.size() && terminal.error() == 0; ++i) {
    if (mode.pauses) terminal.wait_at(more_prompt(mode.colour));
    terminal.write(pieces[i]);
  }
  return terminal.error();
}

}  // namespace tsc::show
