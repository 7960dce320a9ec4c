// The terminal model of the test support is code too: a model that misreads a
// sequence would pass a writer that breaks real screens. Its tables here, and
// the model against a real terminal (tmux) cell for cell.
#include "support/vt_model.h"

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux.h"
#include "support/tools.h"
#include "support/wait_until.h"

namespace tsc::test {
namespace {

// Drops blanks at the end only: leading ones place the text in its row and must stay. A row of
// nothing but blanks becomes the empty string, which is how the tables write a blank row.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Columns and rows count from 1, so "ab" on a fresh screen leaves "3,1". The suffix tells apart
// two states with the same column: "10,1" after writing without auto-margin, and "10,1 pending"
// where the next character goes to the next row.
std::string cursor_of(const VtModel& vt) {
  return std::to_string(vt.cursor_col()) + "," + std::to_string(vt.cursor_row()) +
         (vt.pending_wrap() ? " pending" : "");
}

// A screen of 10 x 4, small enough to state whole.
VtSettings small(const char* term) {
  // The empty name takes the default settings and does not go through of_terminal, which looks a
  // terminal type up by name. The size is set afterwards, so both ways give the same small screen.
  VtSettings s = term[0] == '\0' ? VtSettings{} : VtSettings::of_terminal(term);
  s.cols = 10;
  s.rows = 4;
  return s;
}

struct ScreenCase {
  const char* name;
  const char* term;  // "" for a terminal that has everything
  std::string bytes;
  std::vector<std::string> rows;  // trailing blanks and rows left out
  std::string cursor;             // "col,row", " pending" when a wrap is pending
};

// No CR LF after the last row: it would scroll the 1 off before a case begins. The cursor is left
// on row 4, just after the 4.
const std::string kFourRows = "1\r\n2\r\n3\r\n4";
// Each row is filled to its last column, so a wrap is pending when the CR comes; the CR takes the
// cursor back on the same row and the LF then moves down one. The last row leaves its wrap
// pending, and the cases follow it with cursor addressing.
const std::string kFullRows = "aaaaaaaaaa\r\nbbbbbbbbbb\r\ncccccccccc\r\ndddddddddd";

// How to read a case, by the one where LF and index scroll the region: rows 2 to 3 are the region
// and the cursor is on row 3. LF moves the 3 up to row 2 and clears row 3; index (ESC D) scrolls
// again and the 3 is gone. The x lands on row 3, giving 1, blank, x, 4 with the cursor at 2,3.
// Rows 1 and 4 lie outside the region and stay.
TEST(VtModel, ScreenAndCursorAfterTheBytes) {
  // Escapes are written in octal because \033 ends after three digits: \0337 is ESC followed by 7.
  // A hexadecimal escape would take in any hex digits that follow.
  const ScreenCase cases[] = {
      {"text, CR and LF", "", "ab\r\ncd", {"ab", "cd"}, "3,2"},
      {"padding NULs show nothing", "", std::string("a\0\0b", 4), {"ab"}, "3,1"},
      {"LF on the last row scrolls", "", kFourRows + "\r\n5", {"2", "3", "4", "5"}, "2,4"},
      {"LF and index at the region's bottom scroll the region alone",
       "",
       kFourRows + "\033[2;3r\033[3;1H\n\033Dx",
       {"1", "", "x", "4"},
       "2,3"},
      {"LF below the region stops at the screen's last row",
       "",
       "\033[1;2r\033[4;1Ha\nb",
       {"", "", "", "ab"},
       "3,4"},
      {"reverse index at the region's top scrolls it down",
       "",
       kFourRows + "\033[2;3r\033[2;1H\033Mx",
       {"1", "x", "2", "4"},
       "2,2"},
      {"reverse index at the screen's top",
       "",
       "1\r\n2\033[H\033M\033Mx",
       {"x", "", "1", "2"},
       "2,1"},
      {"insert line in the region",
       "",
       kFourRows + "\033[1;3r\033[2;1H\033[L",
       {"1", "", "2", "4"},
       "1,2"},
      {"delete line in the region",
       "",
       kFourRows + "\033[1;3r\033[1;1H\033[M",
       {"2", "3", "", "4"},
       "1,1"},
      {"scroll up and down in the region",
       "",
       kFourRows + "\033[2;4r\033[S\033[2;1H\033[2T",
       {"1", "", "", "3"},
       "1,2"},
      {"insert and delete characters",
       "",
       "abcdefghij\033[1;2H\033[2@\r\nabcdef\033[2;2H\033[2P",
       {"a  bcdefgh", "adef"},
       "2,2"},
      {"erase in line: to the end, from the start, all",
       "",
       "abcdefghij\r\nabcdefghij\r\nabcdefghij\033[1;4H\033[K\033[2;4H\033[1K\033[3;4H\033[2K",
       {"abc", "    efghij"},
       "4,3"},
      {"erase in display to the end",
       "",
       kFullRows + "\033[2;5H\033[J",
       {"aaaaaaaaaa", "bbbb"},
       "5,2"},
      {"erase in display from the start",
       "",
       kFullRows + "\033[2;5H\033[1J",
       {"", "     bbbbb", "cccccccccc", "dddddddddd"},
       "5,2"},
      {"erase characters", "", "abcdefghij\033[1;3H\033[4X", {"ab    ghij"}, "3,1"},
      {"delayed wrap: the next character goes to the next row",
       "",
       "\033[1;9Habc",
       {"        ab", "c"},
       "2,2"},
      {"delayed wrap: the screen's last cell does not scroll",
       "",
       "1\033[4;10HZ",
       {"1", "", "", "         Z"},
       "10,4 pending"},
      {"delayed wrap: CR takes the cursor back on the same row",
       "",
       "\033[1;9Hab\rc",
       {"c       ab"},
       "2,1"},
      {"no delayed wrap: the last column moves on at once",
       "ansi",
       "\033[1;9Hab",
       {"        ab"},
       "1,2"},
      {"no delayed wrap: the screen's last cell scrolls",
       "cons25",
       "1\033[4;10HZ",
       {"", "", "         Z"},
       "1,4"},
      {"no auto-margin: the last column is written again",
       "",
       "\033[?7l\033[1;9Habcd",
       {"        ad"},
       "10,1"},
      {"tab stops every eight columns, a set one, none past the last",
       "",
       "a\tb\r\033[3C\033H\r\tc\t\t\td",
       {"a  c    bd"},
       "10,1 pending"},
      {"cursor moves stop at the region's edges",
       "",
       "\033[2;3r\033[3;5H\033[5A\033[9Bx\033[9D\033[20Cy",
       {"", "", "    x    y"},
       "10,3 pending"},
      {"setting the region homes the cursor", "", "\033[3;3Hab\033[2;4r", {"", "", "  ab"}, "1,1"},
      {"next line, previous line, column and row addressing",
       "",
       "\033[2;5H\033[Ea\033[3Gb\033[1dc\033[Fd\033[9`e",
       {"d  c    e", "", "a b"},
       "10,1"},
      {"save and restore the cursor",
       "",
       "\033[2;3H\0337\033[4;1Hx\0338y",
       {"", "  y", "", "x"},
       "4,2"},
      {"REP repeats the character just before it", "", "ab\033[3b", {"abbbb"}, "6,1"},
      {"the line-drawing set, by ESC ( 0 and by SO / SI",
       "",
       "\033(0lqk\033(Bq\r\n\033)0\016x\017x",
       {"\u250c\u2500\u2510q", "\u2502x"},
       "3,2"},
      {"UTF-8 glyphs", "", "\xe2\x94\x8c\xe2\x96\x91\xc3\xa9", {"\u250c\u2591\u00e9"}, "4,1"},
      {"the alternate screen has its own cells", "", "main\033[?1049halt", {"    alt"}, "8,1"},
      {"leaving the alternate screen brings back the main one and its cursor",
       "",
       "main\033[?1049h\033[3;1Halt\033[?1049l",
       {"main"},
       "5,1"},
      {"insert mode", "", "abc\r\033[4hX\033[4l", {"Xabc"}, "2,1"},
      {"full reset", "", "abc\033[2;3r\033[?25l\033c", {}, "1,1"},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel vt(small(c.term));
    vt.feed(c.bytes);
    std::vector<std::string> rows;
    for (const std::string& row : vt.rows_text()) rows.push_back(trimmed(row));
    std::vector<std::string> expected = c.rows;
    // Rows a case leaves out become empty strings, so they are checked to be blank and not
    // skipped. An empty list, as for the full reset, asks for four blank rows.
    expected.resize(4);
    EXPECT_EQ(rows, expected) << vt.dump();
    EXPECT_EQ(cursor_of(vt), c.cursor);
    EXPECT_EQ(vt.errors_text(), "");
    // Counts bytes and not characters shown: the padding case feeds 4 bytes, two of them NUL, and
    // shows 2 characters.
    EXPECT_EQ(vt.bytes_fed(), c.bytes.size());
  }
}

struct CellCase {
  const char* name;
  const char* term;
  std::string bytes;
  int col, row;
  // The text describe gives: the character in quotes, then only what differs from the default
  // rendition. "erased" marks a blank that was not written as a character, and "doubtful" one
  // whose look depends on the terminal.
  std::string cell;
};

// The erase cases turn on bce, erasing in the current background. With it, ESC [ K after 44;31;1
// leaves bg=4 alone, without the foreground or the bold; the screen type lacks it and gets the
// default colours. With bce, an erase while reverse video or blink is on is marked doubtful, and
// writing the cell again clears the mark.
TEST(VtModel, RenditionOfCells) {
  const CellCase cases[] = {
      {"eight colours", "", "\033[31;44mA", 1, 1, "'A' fg=1 bg=4"},
      {"the bright ones", "", "\033[91;104mA", 1, 1, "'A' fg=9 bg=12"},
      {"256 colours", "", "\033[38;5;200;48;5;17mA", 1, 1, "'A' fg=200 bg=17"},
      {"default colours again", "", "\033[31;44m\033[39;49mA", 1, 1, "'A'"},
      {"every attribute", "", "\033[1;2;3;4;5;7;8mA", 1, 1,
       "'A' bold dim italic underline blink reverse invisible"},
      {"every attribute off", "", "\033[1;2;3;4;5;7;8;41m\033[22;23;24;25;27;28mA", 1, 1,
       "'A' bg=1"},
      {"the Linux console's sgr0 and sgr", "linux", "\033[1;31m\033[m\017\033[0;10;7mA", 1, 1,
       "'A' reverse"},
      {"cons25's default colours", "cons25", "\033[31;44;1m\033[xA", 1, 1, "'A' bold"},
      {"a written blank keeps the whole rendition", "", "\033[41;33m ", 1, 1, "' ' fg=3 bg=1"},
      {"erase with bce: the background alone", "", "abc\033[44;31;1m\r\033[K", 2, 1,
       "' ' bg=4 erased"},
      {"erase without bce: the default", "screen", "abc\033[44;31;1m\r\033[K", 2, 1, "' ' erased"},
      {"a row scrolled in with bce", "", "\033[42m\033[4;1H\n", 5, 4, "' ' bg=2 erased"},
      {"a row scrolled in without bce", "screen", "\033[42m\033[4;1H\n", 5, 4, "' ' erased"},
      // tmux fills in the current background although its description lacks bce.
      {"a row scrolled in on tmux", "tmux-256color", "\033[42m\033[4;1H\n", 5, 4,
       "' ' bg=2 erased"},
      {"a row inserted on tmux", "tmux-256color", "\033[45m\033[L", 10, 1, "' ' bg=5 erased"},
      {"a row inserted with bce", "", "\033[45m\033[L", 10, 1, "' ' bg=5 erased"},
      {"a cell inserted with bce", "", "abc\r\033[45m\033[@", 1, 1, "' ' bg=5 erased"},
      {"the cells a delete brings in", "", "abc\r\033[46m\033[P", 10, 1, "' ' bg=6 erased"},
      {"erased in reverse video with bce: terminals differ", "", "\033[34;7m\033[K", 1, 1,
       "' ' erased doubtful"},
      {"erased in blink with bce: terminals differ", "", "\033[44;5m\033[2J", 3, 2,
       "' ' bg=4 erased doubtful"},
      {"erased in reverse video without bce", "screen", "\033[44;7m\033[K", 1, 1, "' ' erased"},
      {"a doubtful cell written again", "", "\033[7m\033[K\033[mA", 1, 1, "'A'"},
      {"the alternate screen starts blank in the default colours", "", "\033[44m\033[2J\033[?1049h",
       1, 1, "' ' erased"},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel vt(small(c.term));
    vt.feed(c.bytes);
    EXPECT_EQ(describe(vt.cell(c.col, c.row)), c.cell);
    EXPECT_EQ(vt.errors_text(), "");
  }
}

// appearance is coarser than describe: it keeps what can be seen and drops how it came about.
// Reverse video is resolved by swapping the colours, so a blank in 34;7 is a blank on bg=4, the
// same as one written in 44. A blank loses its foreground unless it is underlined, since the line
// is drawn in that colour, and the erased mark is dropped. The doubtful mark stays, so a doubtful
// cell does not pass for a certain one.
TEST(VtModel, CellsDrawnInDifferentWaysLookAlikeWhereTheReaderSeesNoDifference) {
  struct Case {
    const char* name;
    std::string first, second;  // the bytes that draw cell 1,1 in two ways
    // States the first cell in full; the second is tied to it through alike alone, and its
    // appearance is printed when that fails.
    std::string seen;           // what the reader sees of the first
    bool alike;
  };
  const Case cases[] = {
      {"an erased cell and a written space", "\033[44m\033[K", "\033[37;44m ", "' ' bg=4", true},
      {"a space in reverse video and one in the background", "\033[34;7m ", "\033[44m ", "' ' bg=4",
       true},
      {"reverse video in the default colours", "\033[7mA", "A", "'A' fg=default-bg bg=default-fg",
       false},
      {"invisible text and a blank", "\033[8;31mX", "\033[35m ", "' '", true},
      {"an underlined blank shows its line", "\033[4;31m ", "\033[31m ", "' ' fg=1 underline",
       false},
      {"bold text", "\033[1;32mA", "\033[32mA", "'A' fg=2 bold", false},
      {"a doubtful cell", "\033[44;7m\033[K", "\033[44m\033[K", "' ' bg=4 doubtful", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel first(small("")), second(small(""));
    first.feed(c.first);
    second.feed(c.second);
    EXPECT_EQ(appearance(first.cell(1, 1)), c.seen);
    // Works in both directions: cells that should look alike but differ fail, and so do cells that
    // should differ but come out the same.
    EXPECT_EQ(appearance(first.cell(1, 1)) == appearance(second.cell(1, 1)), c.alike)
        << appearance(second.cell(1, 1));
  }
}

struct ErrorCase {
  const char* name;
  const char* term;
  std::string bytes;
  // Offset from 0 of the byte where the offending character or sequence starts, not of the one
  // that gave it away. In "ab" ESC [ 5 y it is 2, the ESC, although only the y makes the sequence
  // an unknown one.
  std::size_t at;
  std::string problem;  // part of it
};

// Each case must record exactly one error, so the bytes after a bad one must not add a second.
// Some cases need bytes to set the scene: for insert line outside the region the cursor is
// addressed to row 4 again after the region is set, because setting it homes the cursor. That
// makes three sequences of 6 bytes, hence the offset 18.
TEST(VtModel, RecordsWhatItCannotTrustWithTheByteItStartsAt) {
  const ErrorCase cases[] = {
      {"a sequence it does not know", "", "ab\033[5y", 2, "not modelled"},
      {"an escape sequence it does not know", "", "\033#8", 0, "not modelled"},
      {"ESC inside a sequence", "", "\033[1;2\033[m", 0, "ESC inside a sequence"},
      {"a sequence left unfinished", "", "x\033[3", 1, "unfinished"},
      {"a control character nothing acts on", "", "a\x01", 1, "control character"},
      {"a UTF-8 character cut short", "", "\xc3(", 0, "cut short"},
      {"a byte that is not UTF-8", "", "ab\xff", 2, "not UTF-8"},
      {"a C1 control", "", "\xc2\x9b", 0, "C1"},
      {"a scrolling region where there is none", "ansi", "\033[1;3r", 0, "no csr"},
      {"insert line where there is none", "vt100", "\033[L", 0, "no il"},
      {"hiding a cursor that cannot be hidden", "cons25", "\033[?25l", 0, "no civis"},
      {"erase characters where there is none", "screen", "\033[3X", 0, "no ech"},
      {"the alternate screen where there is none", "linux", "\033[?1049h", 0, "no smcup"},
      {"reverse index where there is none", "ansi", "\033M", 0, "no ri"},
      {"insert mode where there is none", "cons25", "\033[4h", 0, "no smir"},
      {"a colour on a terminal without", "vt100", "\033[31m", 0, "colour 1 on a terminal of 0"},
      {"a bright colour on one of eight", "linux", "\033[1;91m", 0, "colour 9 on a terminal of 8"},
      {"a colour form it does not know", "", "\033[38;2;1;2;3m", 0, "colour form"},
      {"REP with nothing before it", "", "a\r\033[b", 2, "REP with no character"},
      {"writing where insert line leaves the cursor in doubt", "", "\033[1;5H\033[Lx", 9,
       "different columns"},
      {"insert line outside the region", "", "\033[4;1H\033[1;2r\033[4;1H\033[L", 18,
       "outside the scrolling region"},
      {"backspace after the last column was written", "", "\033[1;10Hx\b", 8, "not the same"},
      {"writing after LF from a pending wrap", "", "\033[1;10Hx\nz", 9, "different columns"},
      {"shift out before any G1 set is chosen", "", "\016x", 0, "no G1"},
      {"a region of one row", "", "\033[2;2r", 0, "scrolling region"},
      {"addressing beyond the screen", "", "\033[30;1H", 0, "beyond the screen"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel vt(small(c.term));
    vt.feed(c.bytes);
    const std::vector<VtError> errors = vt.errors();
    // ASSERT and not EXPECT, because errors[0] below must exist.
    ASSERT_EQ(errors.size(), 1u) << vt.errors_text();
    EXPECT_EQ(errors[0].at, c.at);
    EXPECT_NE(errors[0].problem.find(c.problem), std::string::npos) << errors[0].problem;
  }
}

TEST(VtModel, TrustsThePendingWrapAndInsertLineWhereTerminalsAgree) {
  // After a carriage return or cursor addressing the column is the same on
  // every terminal, and insert line at the first column leaves it there.
  VtModel vt(small(""));
  // Row 1 gets y and x, row 2 an x in the last column, each leaving a pending wrap that CR or
  // addressing then settles. The first insert line, at column 1, pushes those rows down and a is
  // written on the new row 1 at once. The second starts at column 5, where terminals disagree
  // about the column afterwards, so b is written only after new addressing. Both inserted rows
  // hold one letter, which also shows that the lines were inserted.
  vt.feed("\033[1;10Hx\ry\033[2;10Hx\033[3;4Hz\033[1;1H\033[La\033[2;5H\033[L\033[2;1Hb");
  EXPECT_EQ(vt.errors_text(), "");
  EXPECT_EQ(trimmed(vt.row_text(1)), "a");
  EXPECT_EQ(trimmed(vt.row_text(2)), "b");
}

// The vt100 type has no way to hide the cursor, no insert line and no colours, so the three
// sequences add an error each and change nothing. Had the insert line been carried out, ab would
// have moved to row 2; here c follows it on row 1, in the default colours.
TEST(VtModel, ALackingSequenceLeavesTheScreenAlone) {
  VtModel vt(small("vt100"));
  vt.feed("ab\033[?25l\033[L\033[31mc");
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(trimmed(vt.row_text(1)), "abc");
  EXPECT_EQ(describe(vt.cell(3, 1)), "'c'");
  EXPECT_EQ(vt.errors().size(), 3u) << vt.errors_text();
}

// Feeding one byte at a time cuts inside each multi-byte piece: the CSI sequences, the three-byte
// line character and the title string that BEL ends. The model must therefore keep a half-read
// piece from one feed to the next, and must not record it as unfinished when a call ends. The
// expectation is the same bytes fed whole, so this test says nothing about whether that screen is
// right.
TEST(VtModel, ReadsBytesSplitAnywhere) {
  const std::string bytes =
      "\033[2;3r\033[1;31mA\xe2\x94\x80\033]0;title\007\033[?1049h\033[44m\033[KB\033[?25l";
  VtModel whole(small(""));
  whole.feed(bytes);
  VtModel split(small(""));
  for (const char c : bytes) split.feed(std::string(1, c));
  EXPECT_EQ(split.rows_text(), whole.rows_text());
  EXPECT_EQ(describe(split.cell(1, 1)), describe(whole.cell(1, 1)));
  EXPECT_EQ(cursor_of(split), cursor_of(whole));
  EXPECT_EQ(split.errors_text(), "");
  EXPECT_EQ(split.bytes_fed(), bytes.size());
}

TEST(VtModel, RecordsModesBellsAndWhatHasNoEffect) {
  VtModel vt(small(""));
  // Mode 1 is set and then reset, and ESC [ ? 12;25 h sets two modes in one sequence before 25 is
  // reset again. The bells are the BEL character and ESC g.
  vt.feed("\033[?1h\033=\033[?2004h\033[?1l\033[34h\a\033g\033]2;title\033\\\033[?12;25h\033[?25l");
  EXPECT_EQ(vt.mode(1), false);
  EXPECT_EQ(vt.mode(2004), true);
  // The false asks for the mode set without a question mark; the calls with one argument ask for
  // the private modes, set with it.
  EXPECT_EQ(vt.mode(34, false), true);
  // A mode that no sequence has touched has no value, which is different from one that was reset,
  // such as mode 1 above.
  EXPECT_EQ(vt.mode(47), std::nullopt);
  EXPECT_FALSE(vt.cursor_visible());
  EXPECT_EQ(vt.bells(), 2);
  // Sequences that are understood but change nothing on the screen are listed here, with ESC
  // written as \e, and are not errors.
  EXPECT_EQ(vt.ignored(), (std::vector<std::string>{"\\e=", "\\e]2;title\\e\\"}));
  EXPECT_EQ(vt.region_top(), 1);
  EXPECT_EQ(vt.region_bottom(), 4);
  EXPECT_FALSE(vt.alternate_screen());
  EXPECT_EQ(vt.errors_text(), "");
}

// ---- the model against a real terminal ----

// The screen, cursor and modes a tmux pane shows after the bytes, read by
// the pane itself once tmux has answered a cursor position report sent after
// them (so every byte before it was taken).
struct TmuxResult {
  std::vector<std::string> lines;  // capture-pane -e: text with its SGR sequences
  std::string state;               // cursor x, y, cursor shown, alternate screen, region
};

TmuxResult run_in_tmux(const std::string& bytes, int cols, int rows) {
  TempDir dir;
  dir.write("bytes", bytes);
  // The pane runs this script. Raw mode keeps the tty from turning LF into CR LF, and -echo keeps
  // tmux's reply off the screen; the reply ends in R, which is where read stops. Each result is
  // written under another name and then renamed, so a file that exists is complete. As state comes
  // last, its presence means screen is ready too. The sleep keeps the pane open meanwhile.
  dir.write("show",
            "stty raw -echo\n"
            "cat bytes\n"
            "printf '\\033[6n'\n"
            "IFS= read -r -d R reply\n"
            "tmux capture-pane -p -e -N > screen.part && mv screen.part screen\n"
            "tmux display-message -p '#{cursor_x} #{cursor_y} #{cursor_flag} #{alternate_on} "
            "#{scroll_region_upper} #{scroll_region_lower}' > state.part && mv state.part state\n"
            "exec sleep 60\n");
  TmuxSession tmux("exec bash show", dir.path(), cols, rows, "tmux-256color");
  EXPECT_TRUE(wait_until(10, [&] { return dir.exists("state"); })) << "the pane never answered";
  TmuxResult r;
  const std::string screen = dir.read("screen");
  // Splits at LF and keeps empty lines, since each stands for a screen row: "a", LF, LF, "b", LF
  // gives three. The LF at the very end adds no further line, because start has then reached the
  // size.
  std::size_t start = 0;
  while (start < screen.size()) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    r.lines.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  r.state = dir.read("state");
  // The line end that display-message prints is no part of the state and would break the
  // comparison with tmux_state_of.
  if (!r.state.empty() && r.state.back() == '\n') r.state.pop_back();
  return r;
}

// The model's state in the words of tmux's display-message.
std::string tmux_state_of(const VtModel& vt) {
  // tmux counts from 0 and puts the cursor one past the last column while a wrap is pending. On 20
  // columns that is 20, where the model has column 20 and a flag; column 20 with nothing pending
  // is 19.
  const int x = vt.pending_wrap() ? vt.settings().cols : vt.cursor_col() - 1;
  // The order and the single blanks must match the format string in the script of run_in_tmux, as
  // the two are compared as whole strings.
  return std::to_string(x) + " " + std::to_string(vt.cursor_row() - 1) + " " +
         (vt.cursor_visible() ? "1" : "0") + " " + (vt.alternate_screen() ? "1" : "0") + " " +
         std::to_string(vt.region_top() - 1) + " " + std::to_string(vt.region_bottom() - 1);
}

TEST(VtModel, ShowsWhatTmuxShows) {
  TSC_SKIP_WITHOUT("tmux");
  // How the part is started: a private tmux server (TmuxSession) with one
  // pane of 20 x 6 running a shell script that writes the bytes raw. The
  // model plays tmux as its terminal type has it (which fills in the current
  // background without bce in the description), though with every sequence
  // below, which tmux takes whatever its description lacks.
  const int cols = 20, rows = 6;
  // A different text on each row, so that after a scroll it shows which row went where.
  const std::string full = "row1\r\nrow2\r\nrow3\r\nrow4\r\nrow5\r\nrow6";
  // Four rows filled to the last of the 20 columns, so that both edges of an erased stretch can be
  // seen.
  const std::string written =
      "abcdefghijklmnopqrst\r\nABCDEFGHIJKLMNOPQRST\r\n0123456789abcdefghij\r\n"
      "klmnopqrstuvwxyz0123";
  const std::pair<const char*, std::string> cases[] = {
      {"text, CR, LF, padding and scrolling at the bottom",
       std::string("a\0\0b\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh", 20)},
      {"index at the region's bottom", full + "\033[2;4r\033[4;3H\n\033Dx"},
      {"LF below the region at the screen's last row", "\033[1;3r\033[6;1Ha\nb\n"},
      {"reverse index at the region's top and at the screen's",
       full + "\033[3;5r\033[3;2H\033M\033My\033[r\033M\033Mz"},
      {"insert and delete lines in the region", full + "\033[2;5r\033[3;1H\033[2L\033[5;1H\033[M"},
      {"rows scrolled in, inserted and deleted in a colour",
       full + "\033[2;5r\033[44m\033[5;1H\n\033[2;1H\033M\033[3;1H\033[L\033[4;1H\033[M"},
      {"insert and delete characters in colour",
       "abcdefghijklmnopqrst\033[1;3H\033[44m\033[3@\r\n0123456789\033[2;2H\033[42m\033[4P"},
      {"erase in line and erase characters in the current background",
       written + "\033[43m\033[1;5H\033[K\033[2;5H\033[1K\033[3;1H\033[2K\033[4;3H\033[5X"},
      {"erase in display, in a colour and in the default",
       "\033[41m" + written + "\033[3;4H\033[44m\033[J\033[2;3H\033[49m\033[1J"},
      {"delayed wrap: the next character, a CR, the screen's last cell",
       "\033[1;18Habc\033[3;19Hxy\rz\033[6;20HW"},
      {"delayed wrap on the last row scrolls with the next character", "top\033[6;19HuvX"},
      {"no auto-margin", "\033[?7l\033[2;18Habcdef\033[?7h"},
      {"tab stops: the default ones, a set one, none", "a\tb\tc\r\n\033[5C\033H\r\tx\033[3g\r\ty"},
      {"cursor moves stop at the region's edges",
       "\033[2;5r\033[4;4H\033[9Aa\033[9Bb\033[9Dc\033[30Cd"},
      {"cursor addressing", "\033[3;5Ha\033[8Gb\033[5dc\033[2Ed\033[2Fe\033[15`f"},
      {"save and restore the cursor and its rendition",
       "\033[2;3H\033[1;31m\0337\033[0m\033[5;5Hx\0338y"},
      {"REP", "\033[32m-\033[9b"},
      {"renditions and colours",
       "\033[1mB\033[22;2md\033[22;3mi\033[23;4mu\033[24;5mk\033[25;7mr\033[27m"
       "\033[31;42mc\033[91;104mC\033[38;5;123;48;5;200mX\033[39;49mn"},
      {"the line-drawing set", "\033(0lqqk\033(B|\033)0\016x\017x"},
      {"UTF-8 glyphs", "\u250c\u2500\u2510\u2502\u2591\u2592\u2593\u2588\u00e9\u00a3"},
      {"the alternate screen shown", "main\033[?1049h\033[2;2Halt"},
      {"the alternate screen left", "main\033[?1049h\033[2;2Halt\033[?1049lX"},
      {"the cursor hidden", "\033[?25lhidden"},
      {"scroll up and down in the region", full + "\033[2;5r\033[2S\033[T"},
      {"insert mode", "abcdef\r\033[4hXY\033[4l"},
      {"full reset", "junk\033[2;3r\033[?25l\033[44m\033c"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    VtSettings settings = VtSettings::of_terminal("tmux-256color");
    settings.lacks.clear();
    settings.cols = cols;
    settings.rows = rows;
    VtModel model(settings);
    model.feed(bytes);
    // Checked before tmux is started: where the model itself records a doubt, a comparison would
    // prove nothing.
    ASSERT_EQ(model.errors_text(), "");

    const TmuxResult tmux = run_in_tmux(bytes, cols, rows);
    // The loop below takes lines[row - 1] for all the rows, so the count must be right first.
    ASSERT_EQ(tmux.lines.size(), static_cast<std::size_t>(rows));
    // The captured rows are read back through a second model: their SGR
    // sequences and shift out / in, one row at a time. A cell tmux does not
    // list (past the row's last written one) is blank, its colour unknown.
    VtModel shown(settings);
    // Chooses line drawing as the G1 set. The capture brings it in by shift out alone, which the
    // model records as an error while no G1 set is chosen.
    shown.feed("\033)0");
    for (int row = 1; row <= rows; ++row) {
      // Addressing the row, with the column left at 1, also settles the wrap that a full row
      // before it leaves pending. No reset is sent in between, so a rendition still on at the end
      // of one row carries over to the next.
      shown.feed("\033[" + std::to_string(row) + "H" + tmux.lines[row - 1]);
    }
    ASSERT_EQ(shown.errors_text(), "") << "reading tmux's capture";
    // Gathers the result of the rows, so that both screens are dumped once after the loop and not
    // for each row that differs.
    bool same = true;
    for (int row = 1; row <= rows; ++row) {
      std::vector<std::string> in_model, in_tmux;
      for (int col = 1; col <= cols; ++col) {
        const VtCell& from_tmux = shown.cell(col, row);
        VtCell from_model = model.cell(col, row);
        // Blanks in the capture are read back as written characters, so the model's erased mark
        // would make equal cells differ. Colours and attributes are still compared, and so is the
        // doubtful mark.
        from_model.erased = false;
        // In the second model this means that no character of the capture reached the cell. If the
        // model has a character there, its description goes in and the row fails.
        if (from_tmux.erased) {
          // Not listed: all that can be compared is that it is blank.
          in_tmux.push_back("' '");
          in_model.push_back(from_model.ch == U' ' ? "' '" : describe(from_model));
        } else {
          in_tmux.push_back(describe(from_tmux));
          in_model.push_back(describe(from_model));
        }
      }
      EXPECT_EQ(in_model, in_tmux) << "row " << row;
      same = same && in_model == in_tmux;
    }
    EXPECT_TRUE(same) << "model:\n" << model.dump() << "tmux:\n" << shown.dump();
    // The cells can agree while these do not: cursor, its visibility, alternate screen and region
    // are not part of the capture.
    EXPECT_EQ(tmux_state_of(model), tmux.state);
  }
}

}  // namespace
}  // namespace tsc::test
