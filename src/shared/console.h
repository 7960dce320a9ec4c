#pragma once
// The line-mode console of the generator and the configuration program: whole
// lines in one of the 16 PC colours on black, written at the cursor. On a
// terminal the run happens on the alternate screen, so the user's screen comes
// back as it was when the program ends (also after Ctrl-C or a hang-up);
// anywhere else the same lines go out without escape sequences. Code page 437
// bytes become their glyphs where the locale is UTF-8, on a terminal or into a
// file or pipe read as UTF-8; otherwise they go as they are. A run-time stop is
// reported there, and both programs open it with the same banner.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "shared/run_time_stop.h"

namespace tsc {

// Whether the locale's character set is UTF-8, as its name in the
// environment says.
bool locale_is_utf8();

class Console {
 public:
  // A console on a file descriptor. `terminal` selects escape sequences and the
  // alternate screen; `utf8` shows code page 437 bytes as their Unicode glyphs.
  Console(int fd, bool terminal, bool utf8);
  // The console on standard output, judged from it and, for a terminal, from
  // the locale. From then on a broken pipe there no longer ends the program.
  static Console for_standard_output();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  Console(Console&&) noexcept;

  // Switches to the run's display: the alternate screen, cleared, cursor top left.
  void begin();
  void clear();
  // The foreground colour 0..15 for what is written next, on black.
  void set_colour(int pc_colour);
  // The text, then the start of the next row.
  void write_line(std::string_view text);
  // The text, the cursor staying after it.
  void write(std::string_view text);
  // Whether the cursor stands at the start of a row.
  bool at_line_start() const { return at_line_start_; }
  // Notes that the cursor moved to the start of a row by other means (the
  // terminal's own echo of an Enter).
  void note_line_start() { at_line_start_ = true; }
  // Replaces the terminal's echo of a typed answer with the answer as it was
  // taken: moves up over the rows that the prompt and the `echoed` characters
  // filled, writes the prompt and `line` there, clears what is left of the
  // echo, and ends on a new row.
  void retype_line(std::string_view prompt, std::string_view line, std::size_t echoed);
  // Keeps what is written from now on back, to go out in one write at
  // flush(), before a key wait or at the end: a screenful in one piece.
  void hold() { held_ = true; }
  void flush();
  // Empties the keyboard buffer and waits for one key press (standard input
  // must be a terminal).
  void wait_for_key();
  // Restores the display found at start. Returns whether the alternate screen
  // had been in use, so a last message can be repeated on the normal screen.
  bool end();

  bool terminal() const { return terminal_; }
  int fd() const { return fd_; }

 private:
  void emit(std::string_view bytes);
  int fd_;
  bool terminal_;
  bool utf8_;
  bool active_ = false;
  bool at_line_start_ = true;
  bool held_ = false;
  std::string pending_;  // what is held back
};

// Ends a program after a run-time stop: the message on the console, the key
// wait when someone sits at the keyboard, the display restored; returns the
// exit code, 255.
int report_stop(Console& console, const RunTimeStop& stop, std::string_view module);

// Runs a program's body; a run-time stop (or running out of memory) is
// reported as such. The body's files are closed before the report, keeping
// what was written.
int run_with_stop(Console& console, std::string_view module, const std::function<int()>& body);

// The banner the generator and the configuration program both open their
// console screen with: rows of 78 columns between two rules of 79 dark-shade
// characters.
inline constexpr std::size_t kBannerWidth = 78;
inline constexpr std::size_t kBannerRuleWidth = 79;
inline constexpr char kBannerShade = '\xB2';

// The rule above and below the banner's rows.
inline std::string banner_rule() {
  return std::string(kBannerRuleWidth, kBannerShade);
}

// A banner row: the text, then blanks to the banner's width.
inline std::string banner_row(std::string_view text) {
  std::string row(text);
  if (row.size() < kBannerWidth) row.append(kBannerWidth - row.size(), ' ');
  return row;
}

// A banner row with the text centred (an odd blank goes right).
inline std::string centred_banner_row(std::string_view text) {
  const std::size_t indent = text.size() < kBannerWidth ? (kBannerWidth - text.size()) / 2 : 0;
  return banner_row(std::string(indent, ' ') + std::string(text));
}

}  // namespace tsc
