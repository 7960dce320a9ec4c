#pragma once
// The viewer on a real terminal: the one owner of it while the viewer runs.
// The 80 x 25 grid is drawn into it through the writer (only what changed is
// sent), its raw key bytes become PC keys through the key decoder, a resize
// repaints, and the terminal is given back as it was found when the viewer
// ends, also when a signal ends it. The terminal's description comes from
// the terminal database; no terminal library draws or reads anything.

#include <memory>
#include <string>

#include "viewer/screen/platform.h"

namespace tsc::viewer {

// The viewer's screen is 80 x 25; a smaller terminal gets a notice instead.
inline constexpr int kNeededCols = 80;
inline constexpr int kNeededRows = 25;

inline bool terminal_fits(int cols, int rows) {
  return cols >= kNeededCols && rows >= kNeededRows;
}

// What a terminal of cols x rows shows until it is made large enough.
std::string small_terminal_notice(int cols, int rows);

// Why the viewer cannot have the terminal, when it cannot.
enum class SessionStart {
  started,
  not_a_terminal,    // standard input or output is not a terminal
  unknown_terminal,  // TERM is not set, or the terminal database lacks it
  cannot_address,    // the terminal cannot put its cursor on a given cell
};

class TerminalSession : public Platform {
 public:
  TerminalSession();
  ~TerminalSession() override;  // stop()
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes over the terminal on standard input and output: full-screen mode,
  // every key as it is pressed, nothing echoed. Nothing is sent to a terminal
  // it refuses; the session then shows nothing and has no colours. Takes the
  // character set from the reader's locale (LC_CTYPE), which decides whether
  // glyphs go out and typed characters come in as UTF-8.
  SessionStart start();
  // Leaves full-screen mode, so that the terminal shows what it showed before,
  // and puts its settings back. Safe to call more than once.
  void stop();

  Key read_key(const CellGrid& grid) override;
  bool key_waiting(const CellGrid& grid) override;
  void pause_ms(const CellGrid& grid, int ms) override;
  void bell() override;
  // No colours when the terminal has none or the reader set NO_COLOR.
  bool colour_display() const override;

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

// The line the program ends with when the terminal is refused.
std::string refusal_text(SessionStart why);

}  // namespace tsc::viewer
