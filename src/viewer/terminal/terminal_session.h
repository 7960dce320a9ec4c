#pragma once
// The viewer on a real terminal, through ncursesw: the 80 x 25 grid is drawn
// into the terminal (only what changed is sent), keys are read as PC keys, and
// the terminal is given back as it was found when the viewer ends, also when a
// signal ends it. This is the one part of the viewer that knows the terminal.

#include <memory>
#include <string>

#include "viewer/screen/platform.h"

namespace tsc::viewer {

inline constexpr int kNeededCols = 80;
inline constexpr int kNeededRows = 25;

inline bool terminal_fits(int cols, int rows) {
  return cols >= kNeededCols && rows >= kNeededRows;
}

// What a terminal of cols x rows shows until it is made large enough.
std::string small_terminal_notice(int cols, int rows);

class TerminalSession : public Platform {
 public:
  TerminalSession();
  ~TerminalSession() override;  // stop()
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes over the terminal on standard input and output: full-screen mode,
  // every key as it is pressed, nothing echoed. false when they are not a
  // terminal the terminal database knows; the platform then shows nothing and
  // has no colours. Takes the character set from the reader's locale
  // (LC_CTYPE), which decides whether glyphs go out as UTF-8.
  bool start();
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

}  // namespace tsc::viewer
