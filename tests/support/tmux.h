#pragma once
// Drives a program in a real terminal: a private tmux server with one window of
// a chosen size, keys sent as tmux key names, the screen read back with colours.

#include <chrono>
#include <string>
#include <vector>

#include "support/tools.h"

namespace tsc::test {

// One cell of the captured screen. Colours are the terminal's colour numbers
// (0..7 normal, 8..15 bright) or -1 for the terminal's default.
struct ScreenCell {
  std::string ch = " ";  // UTF-8 of the glyph
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

struct Screen {
  std::vector<std::vector<ScreenCell>> rows;  // rows[0] is the top row
  // How many cells of each row tmux listed. It leaves out those after the
  // last one written, erased ones too: they are blanks, given the colours in
  // force where the row's list ended, which is what an erase to the end
  // leaves, though not what a row never written so far shows.
  std::vector<int> listed;
  // The text of one row (0-based), UTF-8, trailing blanks kept.
  std::string row_text(int row) const;
  const ScreenCell& at(int col, int row) const { return rows.at(row).at(col); }  // 0-based
};

class TmuxSession {
 public:
  // Starts `command` (run by sh -c) in a new detached session of the given size,
  // in directory cwd, with TERM set to term.
  TmuxSession(const std::string& command, const std::string& cwd, int width = 80, int height = 25,
              const std::string& term = "xterm-256color", const std::vector<std::string>& env = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys in tmux's send-keys syntax: "q", "Enter", "PageDown", "M-c", "C-c".
  void send_keys(const std::vector<std::string>& keys);
  // Literal text, every byte as typed.
  void send_text(const std::string& text);
  void resize(int width, int height);

  // The visible screen as plain text rows.
  std::vector<std::string> capture_text();
  // The visible screen with colours.
  Screen capture();
  // Waits until some row holds `text`; false after the timeout.
  bool wait_for_text(const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until the program has ended; false after the timeout.
  bool wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The program's exit status once it has ended (-1 before).
  int exit_status();
  // Where the pane's cursor is (column and row from 0) and whether it shows.
  struct Cursor {
    int col = 0;
    int row = 0;
    bool visible = true;
  };
  Cursor cursor();

 private:
  std::string tmux(const std::vector<std::string>& args);
  std::string socket_;
  std::string target_;
  std::string status_file_;
};

// Where two screens differ: the first differing cell of each such row, rows
// and columns from 1; empty when they look the same. A blank equals an erased
// cell of its background.
std::string differing_rows(const Screen& a, const Screen& b);

// Parses the output of `tmux capture-pane -p -e` into cells.
Screen parse_capture(const std::string& captured, int width);

}  // namespace tsc::test
