#pragma once
// A small model of a character terminal for the tests: the bytes a program
// writes go in, the screen a reader would see comes out, cell by cell, with the
// cursor, the scrolling region and the modes. Its capabilities are settings, so
// one set of bytes can be tried on the terminal types the viewer must work on.
//
// It is strict on purpose. A sequence it does not know, one the terminal in
// the settings lacks, and one whose effect real terminals disagree on (the
// cursor column after insert line or after what follows a pending wrap) are
// recorded as errors with the byte they start at, so that a test fails rather
// than trusting bytes the reader's terminal may not take. A cell that real
// terminals would show in different colours is marked doubtful until it is
// written again.
//
// Rows and columns count from 1, as the terminal's cursor addressing does.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsc::test {

// Colours are the terminal's colour numbers: -1 its default, 0..7 the normal
// ones, 8..15 the bright ones, up to 255 the extended ones.
struct VtRendition {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool dim = false;
  bool italic = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool invisible = false;
  bool operator==(const VtRendition&) const = default;
};

struct VtCell {
  char32_t ch = U' ';
  VtRendition rendition;
  // Blank left by an erase, a scroll or the start: only its background shows.
  bool erased = true;
  // Erased in reverse video or blink with back colour erase, where terminals
  // do not agree on the colours (tmux erases in the background alone).
  bool doubtful = false;
  bool operator==(const VtCell&) const = default;
};

// A cell as a test states it: the character in quotes, then what is not the
// default: "'A' fg=1 bg=4 bold", "' ' bg=4 erased".
std::string describe(const VtCell& cell);
// What the reader sees of a cell, to compare screens drawn in different ways:
// reverse video resolved (the colours swapped, a default one named
// "default-fg" or "default-bg"), invisible text as a blank, and of a blank
// without underline only its background, so that an erased cell and a written
// space in one background look alike: "'A' fg=1 bg=4 bold", "' ' bg=4". A
// doubtful cell says so, and looks like no other.
std::string appearance(const VtCell& cell);

// Bytes as a test shows them: ESC as \e, other controls as \xNN.
std::string printable(std::string_view bytes);

struct VtSettings {
  int cols = 80;
  int rows = 25;
  bool bce = true;           // erases in the current background, else in the default one
  bool auto_margin = true;   // writing the last column moves on to the next row
  bool delayed_wrap = true;  // ... only when the next character comes
  int colours = 256;         // how many colours SGR may name: 0, 8, 16, 88 or 256
  // Terminfo names of the sequences the terminal does not have, space-separated,
  // from: csr il dl ich dch ech rep civis hpa vpa smcup indn rin el1 ri smir.
  std::string lacks;
  // Erases, scrolls and inserts in the current background whatever bce says,
  // as tmux does although its description has no bce.
  bool fills_as_bce = false;

  // The settings of a terminal type as its terminfo description has them,
  // and as the terminal plays it where the two differ (tmux's fill):
  // xterm-256color, linux, screen, tmux-256color, vt100, vt220, ansi, cons25,
  // rxvt-unicode, xterm-mono. Throws std::invalid_argument for another.
  static VtSettings of_terminal(std::string_view term);
  // The terminal types of_terminal knows.
  static std::vector<std::string> terminal_types();
};

struct VtError {
  std::size_t at = 0;    // offset of the sequence's first byte among all bytes fed
  std::string sequence;  // printable: ESC as \e, other controls as \xNN
  std::string problem;
};

class VtModel {
 public:
  explicit VtModel(const VtSettings& settings = {});

  // Bytes as the program wrote them; a sequence may be split across calls.
  void feed(std::string_view bytes);

  const VtSettings& settings() const { return settings_; }
  const VtCell& cell(int col, int row) const;
  // One row's characters as UTF-8, trailing blanks kept.
  std::string row_text(int row) const;
  // Every row's text, the top one first.
  std::vector<std::string> rows_text() const;
  // The rows one per line with the cursor and any errors, for a failure message.
  std::string dump() const;

  int cursor_col() const { return x_ + 1; }
  int cursor_row() const { return y_ + 1; }
  // The last column was written and the next character goes to the next row.
  bool pending_wrap() const { return pending_wrap_; }
  bool cursor_visible() const { return cursor_visible_; }
  int region_top() const { return top_ + 1; }
  int region_bottom() const { return bottom_ + 1; }
  bool alternate_screen() const { return shown_ == 1; }
  const VtRendition& rendition() const { return rendition_; }

  std::size_t bytes_fed() const { return fed_; }
  int bells() const { return bells_; }
  // The last setting of a mode (CSI ? n h / l when dec, CSI n h / l when not),
  // none when it was never set.
  std::optional<bool> mode(int n, bool dec = true) const;
  // Sequences taken without any effect on the screen (keypad modes, window
  // titles, cursor shapes), in the order they came.
  const std::vector<std::string>& ignored() const { return ignored_; }
  // Everything that went wrong; a sequence left unfinished at the end too.
  std::vector<VtError> errors() const;
  // The errors one per line, empty when there are none.
  std::string errors_text() const;

 private:
  enum class Charset { unset, ascii, graphics };
  enum class Parse { ground, escape, csi, string };
  struct Saved {
    bool valid = false;
    int x = 0, y = 0;
    bool pending_wrap = false;
    VtRendition rendition;
    Charset g0 = Charset::ascii, g1 = Charset::unset;
    bool shift_out = false, origin = false;
  };
  struct Csi {
    char marker = 0;          // '?', '>', '=' or '<' before the parameters
    std::vector<int> params;  // -1 where one was left out
    std::string intermediates;
    char final = 0;
    int arg(std::size_t i, int fallback) const;
    // A count or a position: left out or 0 is 1.
    int count(std::size_t i) const { return arg(i, 1) > 0 ? arg(i, 1) : 1; }
  };

  // Bytes to actions.
  void byte(unsigned char b);
  void utf8_byte(unsigned char b);
  void escape_byte(unsigned char b);
  void csi_byte(unsigned char b);
  void string_byte(unsigned char b);
  void begin_sequence();
  void end_sequence();
  // The bytes acted on now, which an error names.
  void act(const std::string& bytes, std::size_t at);
  void error(const std::string& problem);
  void ignore();
  // True, with an error, when the terminal lacks the sequence of this name.
  bool lacks(std::string_view name);

  // Actions.
  void control(unsigned char b);
  void escape(char intermediate, char final);
  void csi(const Csi& c);
  void csi_plain(const Csi& c);
  void erase_in(char final, int how);
  void private_mode(int n, bool on);
  void ansi_mode(int n, bool on);
  void sgr(const std::vector<int>& params);
  bool sgr_colour(const std::vector<int>& params, std::size_t& i, int& colour);
  void print(char32_t ch);

  // The screen.
  VtCell& at(int x, int y);
  VtCell blank() const;
  void erase(int x0, int y0, int x1, int y1);
  void scroll(int top, int bottom, int n);
  void index();
  void reverse_index();
  void move_to(int x, int y);
  int addressed_row(int row);
  void move_rows(int n);
  void tab(int n);
  void shift_cells(int n);
  void lines(int n);
  void set_region(int top, int bottom);
  void switch_screen(int to, bool clear);
  void save_cursor();
  void restore_cursor();
  void reset();
  void check_cursor(bool uses_column);

  VtSettings settings_;
  std::vector<VtCell> screens_[2];
  int shown_ = 0;
  Saved saved_[2];
  int x_ = 0, y_ = 0;
  bool pending_wrap_ = false;
  // Set where terminals disagree on the cursor column, until it is set again.
  std::string column_doubt_;
  VtRendition rendition_;
  int top_ = 0, bottom_ = 0;
  bool auto_margin_ = true, origin_ = false, insert_ = false, cursor_visible_ = true;
  Charset g0_ = Charset::ascii, g1_ = Charset::unset;
  bool shift_out_ = false;
  std::vector<bool> tabs_;
  std::optional<char32_t> last_printed_;  // for REP, which repeats only what came just before
  std::map<int, bool> dec_modes_, ansi_modes_;
  std::vector<std::string> ignored_;
  std::vector<VtError> errors_;
  std::string action_;
  std::size_t action_at_ = 0;
  int bells_ = 0;
  std::size_t fed_ = 0;

  // The parser's state.
  Parse parse_ = Parse::ground;
  std::string sequence_;  // the bytes of the sequence being read
  std::size_t sequence_at_ = 0;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;
  int utf8_length_ = 0;
  bool string_escape_ = false;  // an ESC inside a string, which ESC \ ends
};

}  // namespace tsc::test
