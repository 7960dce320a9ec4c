#include "viewer/screen/terminal_platform.h"

#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/cp437.h"
#include "shared/signal_restore.h"
#include "viewer/screen/cell_grid.h"
#include "viewer/screen/key_decoder.h"
#include "viewer/screen/terminal_glyphs.h"
#include "viewer/screen/terminal_padding.h"
#include "viewer/screen/terminal_size.h"
#include "viewer/screen/terminal_style.h"

namespace tsc::viewer {

namespace {

// How long the rest of a key sequence may take after its Esc. Short, so that
// Esc on its own answers at once, and long enough for a terminal across a
// network to send the whole sequence.
constexpr int kEscDelayMs = 25;
// A key sequence longer than this is not one; the reader's keys are not held
// back behind it.
constexpr std::size_t kMaxPending = 32;

bool no_color_requested() {
  // Anyone who sets NO_COLOR to a non-empty value wants no colours.
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && v[0] != '\0';
}

bool is_capability(const char* s) {
  return s != nullptr && s != reinterpret_cast<char*>(-1);
}

}  // namespace

struct TerminalPlatform::Session {
  SCREEN* screen = nullptr;
  termios saved{};
  ColourDepth depth = ColourDepth::none;
  // What each byte of the grid is drawn as on this terminal.
  std::array<wchar_t, 256> glyph{};
  // Key codes of the terminal description's keys.
  std::unordered_map<int, FunctionKey> function_keys;

  std::vector<TermInput> pending;  // read, but not yet a whole key
  std::deque<Key> keys;            // decoded, not yet taken

  // What the terminal shows: `shown` is valid only while `shown_valid` is set.
  CellGrid shown;
  bool shown_valid = false;
  bool showing_notice = false;
  int cursor_visibility = -1;

  void set_up_glyphs();
  void set_up_colours();
  void set_up_keys();
  std::string leave_sequence() const;

  void show(const CellGrid& grid);
  void draw_cell(int col, int row, const Cell& cell);
  void show_notice(int cols, int rows);
  void set_cursor_visibility(int v);

  bool read_input(int timeout_ms, TermInput& out);
  void collect_keys(bool block);
};

void TerminalPlatform::Session::set_up_glyphs() {
  // With a UTF-8 locale every glyph can be shown; otherwise a glyph the
  // locale's character set lacks is drawn as an ASCII look-alike.
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = cp437_code_point(static_cast<unsigned char>(b));
    bool ok = utf8 || cp < 0x80;
    if (!ok) {
      char buf[MB_LEN_MAX];
      std::mbstate_t state{};
      ok = std::wcrtomb(buf, static_cast<wchar_t>(cp), &state) != static_cast<std::size_t>(-1);
    }
    glyph[b] = ok ? static_cast<wchar_t>(cp)
                  : static_cast<wchar_t>(ascii_stand_in(static_cast<unsigned char>(b)));
  }
}

void TerminalPlatform::Session::set_up_colours() {
  depth = ColourDepth::none;
  if (no_color_requested() || !has_colors()) return;
  if (start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS > colour_pairs_needed(ColourDepth::sixteen)) {
    depth = ColourDepth::sixteen;
  } else if (COLORS >= 8 && COLOR_PAIRS > colour_pairs_needed(ColourDepth::eight)) {
    depth = ColourDepth::eight;
  } else {
    return;
  }
  const int n = colours_of(depth);
  for (int bg = 0; bg < n; ++bg) {
    for (int fg = 0; fg < n; ++fg) {
      if (fg == bg) continue;
      TerminalStyle st;
      st.fg = fg;
      st.bg = bg;
      init_pair(static_cast<short>(colour_pair_of(st, depth)), static_cast<short>(fg),
                static_cast<short>(bg));
    }
  }
}

void TerminalPlatform::Session::set_up_keys() {
  // The terminal description tells which sequence each key sends; the library
  // has given each a code. Modified keys (Ctrl+PgDn, Shift+F1) have codes
  // beyond the standard ones, found by their description names.
  for (const KeyCapability& cap : key_capabilities()) {
    const std::string name(cap.name);
    const char* sequence = tigetstr(name.c_str());
    if (!is_capability(sequence) || sequence[0] == '\0') continue;
    const int code = key_defined(sequence);
    if (code > 0 && function_keys.find(code) == function_keys.end()) {
      function_keys.emplace(code, cap.key);
    }
  }
}

std::string TerminalPlatform::Session::leave_sequence() const {
  // What ending full-screen mode sends, for the signal handler, which cannot
  // ask the library: plain attributes, the cursor shown, the keypad back in
  // its normal mode, the screen as it was before.
  std::string out;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    const char* s = tigetstr(name);
    if (is_capability(s)) out += strip_padding(s);
  }
  return out;
}

void TerminalPlatform::Session::set_cursor_visibility(int v) {
  if (v == cursor_visibility) return;
  curs_set(v);
  cursor_visibility = v;
}

void TerminalPlatform::Session::draw_cell(int col, int row, const Cell& cell) {
  const TerminalStyle st = terminal_style(cell.attr, depth);
  attr_t a = A_NORMAL;
  if (st.bold) a |= A_BOLD;
  if (st.reverse) a |= A_REVERSE;
  if (st.underline) a |= A_UNDERLINE;
  const short pair = static_cast<short>(colour_pair_of(st, depth));
  wchar_t text[2] = {st.blank ? L' ' : glyph[cell.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, a, pair, nullptr);
  mvadd_wch(row - 1, col - 1, &cc);
}

void TerminalPlatform::Session::show_notice(int cols, int rows) {
  if (!showing_notice) {
    erase();
    const std::string notice = small_terminal_notice(cols, rows);
    mvaddstr(0, 0, notice.c_str());
    set_cursor_visibility(0);
    refresh();
  }
  showing_notice = true;
  shown_valid = false;
}

void TerminalPlatform::Session::show(const CellGrid& grid) {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (!terminal_fits(cols, rows)) {
    show_notice(cols, rows);
    shown = grid;
    return;
  }
  if (showing_notice || !shown_valid) {
    // Beyond the 80 x 25 of the grid the terminal stays blank.
    erase();
    showing_notice = false;
  }
  for (int row = 1; row <= CellGrid::kRows; ++row) {
    for (int col = 1; col <= CellGrid::kCols; ++col) {
      const Cell& cell = grid.at(col, row);
      if (shown_valid && shown.at(col, row) == cell) continue;
      draw_cell(col, row, cell);
    }
  }
  shown = grid;
  shown_valid = true;
  const bool visible =
      grid.cursor_shape.visible() && CellGrid::on_screen(grid.cursor_col, grid.cursor_row);
  if (visible) move(grid.cursor_row - 1, grid.cursor_col - 1);
  set_cursor_visibility(visible ? 1 : 0);
  refresh();
}

bool TerminalPlatform::Session::read_input(int timeout_ms, TermInput& out) {
  for (;;) {
    timeout(timeout_ms);
    wint_t ch = 0;
    errno = 0;
    const int r = get_wch(&ch);
    if (r == ERR) {
      if (timeout_ms >= 0 || errno == EINTR) return false;
      // A blocking read that fails for any other reason means the terminal
      // has gone: end the way a closed window ends the viewer. Where hangups
      // are ignored (under nohup) there is still no one left to read keys from.
      std::raise(SIGHUP);
      endwin();
      tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      std::_Exit(128 + SIGHUP);
    }
    if (r == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        // Repaint all of it: the terminal may have lost or moved what it showed.
        shown_valid = false;
        showing_notice = false;
        clearok(curscr, TRUE);
        show(shown);
        continue;
      }
      const auto it = function_keys.find(static_cast<int>(ch));
      if (it == function_keys.end()) {
        if (timeout_ms >= 0) return false;
        continue;  // a key the viewer has no use for (a mouse report, say)
      }
      out = TermInput::function(it->second);
      return true;
    }
    out = TermInput::character(static_cast<char32_t>(ch));
    return true;
  }
}

void TerminalPlatform::Session::collect_keys(bool block) {
  TermInput in;
  if (pending.empty()) {
    if (block) {
      while (!read_input(-1, in)) {
      }
    } else if (!read_input(0, in)) {
      return;
    }
    pending.push_back(in);
  }
  for (;;) {
    Decoded d = decode_key(pending, pending.size() < kMaxPending);
    if (d.consumed == 0) {
      // An Esc that may begin a longer key: give the rest a moment to arrive.
      if (read_input(kEscDelayMs, in)) {
        pending.push_back(in);
        continue;
      }
      d = decode_key(pending, false);
    }
    if (d.key) keys.push_back(*d.key);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(d.consumed));
    if (pending.empty()) {
      // Keys typed ahead are taken now, so that key_waiting sees them.
      if (!read_input(0, in)) return;
      pending.push_back(in);
    }
  }
}

TerminalPlatform::TerminalPlatform() = default;

TerminalPlatform::~TerminalPlatform() {
  stop();
}

bool TerminalPlatform::start() {
  if (session_) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  std::setlocale(LC_CTYPE, "");
  auto s = std::make_unique<Session>();
  if (tcgetattr(STDIN_FILENO, &s->saved) != 0) return false;
  // Handlers first, so that the library does not put its own in their place.
  arm_signal_restore(STDOUT_FILENO, "");
  set_signal_restore_modes(STDIN_FILENO, &s->saved);
  s->screen = newterm(nullptr, stdout, stdin);
  if (s->screen == nullptr) {
    disarm_signal_restore();
    set_signal_restore_modes(STDIN_FILENO, nullptr);
    return false;
  }
  set_escdelay(kEscDelayMs);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  s->set_up_glyphs();
  s->set_up_colours();
  s->set_up_keys();
  // Now that the terminal's own sequences are known, a signal can undo them.
  set_signal_restore_bytes(s->leave_sequence());
  s->set_cursor_visibility(0);
  session_ = std::move(s);
  return true;
}

void TerminalPlatform::stop() {
  if (!session_) return;
  endwin();
  delscreen(session_->screen);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &session_->saved);
  disarm_signal_restore();
  set_signal_restore_modes(STDIN_FILENO, nullptr);
  session_.reset();
}

bool TerminalPlatform::started() const {
  return session_ != nullptr;
}

Key TerminalPlatform::read_key(const CellGrid& grid) {
  // Without a terminal no key will ever come; the pager's own key to end is
  // the only useful answer.
  if (!session_) return Key{'Q', false};
  session_->show(grid);
  while (session_->keys.empty()) session_->collect_keys(true);
  const Key k = session_->keys.front();
  session_->keys.pop_front();
  return k;
}

bool TerminalPlatform::key_waiting(const CellGrid& grid) {
  if (!session_) return false;
  session_->show(grid);
  if (session_->keys.empty()) session_->collect_keys(false);
  return !session_->keys.empty();
}

void TerminalPlatform::pause_ms(const CellGrid& grid, int ms) {
  if (!session_) return;
  session_->show(grid);
  napms(ms);
}

void TerminalPlatform::bell() {
  if (session_) beep();
}

bool TerminalPlatform::colour_display() const {
  return session_ != nullptr && session_->depth != ColourDepth::none;
}

}  // namespace tsc::viewer
