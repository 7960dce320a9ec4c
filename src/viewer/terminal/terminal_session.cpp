#include "viewer/terminal/terminal_session.h"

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
#include "shared/file_descriptor.h"
#include "shared/terminal_restore.h"
#include "viewer/screen/cell_grid.h"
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

bool no_color_requested() {
  // Anyone who sets NO_COLOR to a non-empty value wants no colours.
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && v[0] != '\0';
}

}  // namespace

std::string small_terminal_notice(int cols, int rows) {
  return "tsc-doc needs a terminal of at least " + std::to_string(kNeededCols) + " x " +
         std::to_string(kNeededRows) + "; this one is " + std::to_string(cols) + " x " +
         std::to_string(rows) + ".";
}

struct TerminalSession::Session {
  SCREEN* screen = nullptr;
  termios saved{};
  ColourDepth depth = ColourDepth::none;
  // What each byte of the grid is drawn as on this terminal.
  std::array<wchar_t, 256> glyph{};
  // Key codes of the terminal description's keys.
  std::unordered_map<int, FunctionKey> function_keys;

  std::vector<TermInput> pending;  // read, but not yet a whole key
  std::deque<Key> keys;            // decoded, not yet taken

  TerminfoCodes codes;
  TerminalWriter writer{codes, kFirstTextRow, kLastTextRow};
  // The grid last shown, for a repaint after a resize.
  CellGrid shown;
  bool showing_notice = false;
  int cursor_visibility = -1;

  void set_up_glyphs();
  void set_up_colours();
  void set_up_keys();
  std::string leave_sequence() const;

  void show(const CellGrid& grid);
  void show_notice(int cols, int rows);
  void set_cursor_visibility(int v);

  bool read_input(int timeout_ms, TermInput& out);
  void collect_keys(bool block);
};

void TerminalSession::Session::set_up_glyphs() {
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

void TerminalSession::Session::set_up_colours() {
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

void TerminalSession::Session::set_up_keys() {
  // The terminal description tells which sequence each key sends; the library
  // has given each a code. Modified keys (Ctrl+PgDn, Shift+F1) have codes
  // beyond the standard ones, found by their description names.
  for (const KeyCapability& cap : key_capabilities()) {
    const std::string sequence = capability(std::string(cap.name).c_str());
    if (sequence.empty()) continue;
    const int code = key_defined(sequence.c_str());
    if (code > 0 && function_keys.find(code) == function_keys.end()) {
      function_keys.emplace(code, cap.key);
    }
  }
}

std::string TerminalSession::Session::leave_sequence() const {
  // What ending full-screen mode sends, for the signal handler, which cannot
  // ask the library: plain attributes, the cursor shown, the keypad back in
  // its normal mode, the screen as it was before.
  std::string out = codes.region(1, LINES);
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) out += capability(name);
  return out;
}

void TerminalSession::Session::set_cursor_visibility(int v) {
  if (v == cursor_visibility) return;
  curs_set(v);
  cursor_visibility = v;
}

void TerminalSession::Session::show_notice(int cols, int rows) {
  if (!showing_notice) {
    write_all(STDOUT_FILENO, writer.release(rows));
    erase();
    const std::string notice = small_terminal_notice(cols, rows);
    mvaddstr(0, 0, notice.c_str());
    set_cursor_visibility(0);
    refresh();
  }
  showing_notice = true;
}

void TerminalSession::Session::show(const CellGrid& grid) {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  shown = grid;
  if (!terminal_fits(cols, rows)) {
    show_notice(cols, rows);
    return;
  }
  if (showing_notice) {
    // The notice came through the library; what the writer knew is gone.
    writer.forget();
    showing_notice = false;
  }
  const bool visible =
      grid.cursor_shape.visible() && CellGrid::on_screen(grid.cursor_col, grid.cursor_row);
  if (!visible) set_cursor_visibility(0);
  write_all(STDOUT_FILENO, writer.update(grid));
  if (visible) set_cursor_visibility(1);
}

bool TerminalSession::Session::read_input(int timeout_ms, TermInput& out) {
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
        // The library puts its own (empty) picture up first, so that it has
        // nothing left to draw later.
        refresh();
        showing_notice = false;
        write_all(STDOUT_FILENO, writer.release(LINES));
        set_signal_restore_bytes(leave_sequence());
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

void TerminalSession::Session::collect_keys(bool block) {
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

TerminalSession::TerminalSession() = default;

TerminalSession::~TerminalSession() {
  stop();
}

bool TerminalSession::start() {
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
  s->codes.read(s->depth, s->glyph);
  // The library clears the screen on its first refresh; that happens now,
  // before the viewer draws, and never again.
  refresh();
  // Now that the terminal's own sequences are known, a signal can undo them.
  set_signal_restore_bytes(s->leave_sequence());
  s->set_cursor_visibility(0);
  session_ = std::move(s);
  return true;
}

void TerminalSession::stop() {
  if (!session_) return;
  write_all(STDOUT_FILENO, session_->writer.release(LINES));
  endwin();
  delscreen(session_->screen);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &session_->saved);
  disarm_signal_restore();
  set_signal_restore_modes(STDIN_FILENO, nullptr);
  session_.reset();
}

Key TerminalSession::read_key(const CellGrid& grid) {
  // Without a terminal no key will ever come; the pager's own key to end is
  // the only useful answer.
  if (!session_) return Key{'Q', false};
  session_->show(grid);
  while (session_->keys.empty()) session_->collect_keys(true);
  const Key k = session_->keys.front();
  session_->keys.pop_front();
  return k;
}

bool TerminalSession::key_waiting(const CellGrid& grid) {
  if (!session_) return false;
  session_->show(grid);
  if (session_->keys.empty()) session_->collect_keys(false);
  return !session_->keys.empty();
}

void TerminalSession::pause_ms(const CellGrid& grid, int ms) {
  if (!session_) return;
  session_->show(grid);
  napms(ms);
}

void TerminalSession::bell() {
  if (session_) beep();
}

bool TerminalSession::colour_display() const {
  return session_ != nullptr && session_->depth != ColourDepth::none;
}

}  // namespace tsc::viewer
