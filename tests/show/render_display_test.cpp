/*
 * Checks the screen model that render_display builds from the bytes of a display file and a date
 * string. The text cases flatten the rows with rows_text and compare one string; the other tests
 * read cell attributes, page_starts and pauses directly. The date is passed in, so no result
 * depends on the clock. Row and column numbers count from 0, and a pause names the row it comes
 * before or stands in.
 */
#include "show/render_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsc::show {
namespace {

// The rows' bytes, joined by "|" so a case reads as one line.
std::string rows_text(const ScreenModel& screen) {
  // The bar goes between rows, so an empty row shows as two bars side by side. A screen with no
  // rows and one with a single empty row both give an empty string.
  std::string s;
  for (std::size_t r = 0; r < screen.rows.size(); ++r) {
    if (r > 0) s += '|';
    for (const Cell& cell : screen.rows[r].cells) s += static_cast<char>(cell.ch);
  }
  return s;
}

std::string repeat(std::size_t n, const std::string& piece) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// The strings are std::string rather than char pointers because some cases hold a zero byte, which
// would cut a C string short.
struct TextCase {
  const char* what;
  std::string file;
  std::string rows;
};

// Some cases turn on column arithmetic. In the tab case "a" is in column 0, the tab fills 1 to 7,
// "b" lands in 8 and the second tab fills 9 to 15. In the date case 76 dashes leave four columns,
// so "11/0" ends the row and "2/26" starts the next. A full row of 80 wraps only when another cell
// arrives; otherwise the CR LF after it would add an empty row.
TEST(RenderDisplay, TextLineEndsAndLiteralCodes) {
  const std::vector<TextCase> cases = {
      {"plain text", "abc", "abc"},
      {"CR LF, lone LF and lone CR each end a line", "a\r\nb\nc\rd", "a|b|c|d"},
      {"a last line end opens no row", "a\r\n", "a"},
      {"an empty line is a row", "a\r\n\r\nb", "a||b"},
      {"LF CR is two line ends", "a\n\rb", "a||b"},
      {"colour codes take no column", "@0E@a@1f@b@07@", "ab"},
      {"a code alone opens no row", "a\r\n@07@", "a"},
      {"an unknown code stands as it is", "x@HELLO@y", "x@HELLO@y"},
      {"three hex digits are no colour", "@123@", "@123@"},
      {"non-hex digits are no colour", "@G1@", "@G1@"},
      {"a lone @ at the end", "abc@", "abc@"},
      {"a stray @ does not swallow the code after it", "a@b@1E@c", "a@bc"},
      {"two @ signs", "@@", "@@"},
      {"an unclosed colour code", "x@0E", "x@0E"},
      {"a code does not reach over a line end", "@\r\n@0E@x", "@|x"},
      {"commands in lower case", "@cls@@NoPause@@pause@a", "a"},
      {"the date", "on @DATE@.", "on 11/02/26."},
      {"control bytes are cells, not commands", "\x01\x1b[31m\x07\x08", "\x01\x1b[31m\x07\x08"},
      {"byte 0 is a cell", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"0x1A ends the file", "ab\x1A\r\ncd", "ab"},
      {"a tab goes to the next multiple of 8", "a\tb\t", "a       b       "},
      {"80 columns and a line end take one row", std::string(80, 'x') + "\r\ny",
       std::string(80, 'x') + "|y"},
      {"the 81st column starts the next row", std::string(81, 'x'), std::string(80, 'x') + "|x"},
      {"a long line wraps twice", std::string(170, 'x') + "\r\nz",
       std::string(80, 'x') + "|" + std::string(80, 'x') + "|" + std::string(10, 'x') + "|z"},
      {"the date wraps like text", std::string(76, '-') + "@DATE@",
       std::string(76, '-') + "11/0|2/26"},
      {"code page 437 bytes stay bytes", "\xDA\xC4\xBF", "\xDA\xC4\xBF"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(rows_text(render_display(c.file, "11/02/26")), c.rows) << c.what;
  }
}

// The attribute is a PC text byte: 0x1E is foreground 14 on background 1, and in 0x8C the top bit
// asks for blinking. The hex digits are taken in either case. 7f is replaced before a cell follows
// it, so it shows up nowhere.
TEST(RenderDisplay, ColourCodesSetTheAttributeOfWhatFollows) {
  ScreenModel s = render_display("a@1e@b@8C@c\r\nd@7f@@07@e", "11/02/26");
  // Stops the test here if the row count is wrong, since the references below index both rows.
  ASSERT_EQ(s.rows.size(), 2u);
  const std::vector<Cell>& r0 = s.rows[0].cells;
  const std::vector<Cell>& r1 = s.rows[1].cells;
  ASSERT_EQ(r0.size(), 3u);
  EXPECT_EQ(r0[0].attr, 0x07);  // the display starts in light grey on black
  EXPECT_EQ(r0[1].attr, 0x1E);
  EXPECT_EQ(r0[2].attr, 0x8C);
  ASSERT_EQ(r1.size(), 2u);
  EXPECT_EQ(r1[0].attr, 0x8C);  // a colour lasts over the line end
  EXPECT_EQ(r1[1].attr, 0x07);
}

TEST(RenderDisplay, TheDateTakesTheCurrentColour) {
  ScreenModel s = render_display("@1A@@DATE@", "12/31/99");
  ASSERT_EQ(s.rows.size(), 1u);
  // This loop would pass on an empty row; the text comparison after it proves that the cells are
  // there.
  for (const Cell& cell : s.rows[0].cells) EXPECT_EQ(cell.attr, 0x1A);
  EXPECT_EQ(rows_text(s), "12/31/99");
}

TEST(RenderDisplay, ClearScreenStartsAFreshScreenOnANewRow) {
  struct Case {
    const char* what;
    std::string file;
    std::string rows;
    // Index of the first row of each cleared screen, in order.
    std::vector<std::size_t> page_starts;
  };
  // A clear in the middle of a line ends that row: "ab" stays row 0 and "cd" becomes row 1. After
  // a line end no row is open, so the clear adds none, and a second clear at the same row is not
  // recorded again.
  const std::vector<Case> cases = {
      {"at the top", "@CLS@ab", "ab", {0}},
      {"inside a line", "ab@CLS@cd", "ab|cd", {1}},
      {"after a line end", "ab\r\n@CLS@cd", "ab|cd", {1}},
      {"twice in a row counts once", "ab\r\n@CLS@@CLS@cd", "ab|cd", {1}},
  };
  for (const Case& c : cases) {
    ScreenModel s = render_display(c.file, "11/02/26");
    EXPECT_EQ(rows_text(s), c.rows) << c.what;
    EXPECT_EQ(s.page_starts, c.page_starts) << c.what;
  }
}

TEST(RenderDisplay, PauseCodesWaitWhereTheyStand) {
  ScreenModel s = render_display("ab@PAUSE@cd\r\n@PAUSE@e", "11/02/26");
  ASSERT_EQ(s.pauses.size(), 2u);
  // The first pause comes after two cells of row 0, hence column 2. The second comes before any
  // cell of row 1, hence column 0.
  EXPECT_EQ(s.pauses[0].row, 0u);
  EXPECT_EQ(s.pauses[0].column, 2u);
  EXPECT_FALSE(s.pauses[0].page_full);
  EXPECT_EQ(s.pauses[1].row, 1u);
  EXPECT_EQ(s.pauses[1].column, 0u);
}

TEST(RenderDisplay, AScreenfulAsksForMoreUntilNoPause) {
  // 30 rows: the board's "more" before the 25th row, when 24 have been shown.
  std::string thirty = repeat(30, "x\r\n");
  // Rows 0 to 23 fill the first screenful, so the wait falls before row 24. The six rows left do
  // not fill another.
  ScreenModel paged = render_display(thirty, "11/02/26");
  ASSERT_EQ(paged.pauses.size(), 1u);
  EXPECT_EQ(paged.pauses[0].row, 24u);
  EXPECT_EQ(paged.pauses[0].column, 0u);
  EXPECT_TRUE(paged.pauses[0].page_full);

  EXPECT_TRUE(render_display("@NOPAUSE@" + thirty, "11/02/26").pauses.empty());

  // A pause asked for by the file still waits after @NOPAUSE@.
  ScreenModel asked = render_display("@NOPAUSE@" + thirty + "@PAUSE@", "11/02/26");
  ASSERT_EQ(asked.pauses.size(), 1u);
  // The last line end opens no row, so the pause stands at row 30, one past the last row, 29. Code
  // that uses a pause's row as an index has to allow for this.
  EXPECT_EQ(asked.pauses[0].row, 30u);
  EXPECT_FALSE(asked.pauses[0].page_full);

  // A wait or a cleared screen starts the count again.
  ScreenModel restarted = render_display(repeat(20, "x\r\n") + "@PAUSE@" + thirty, "11/02/26");
  // The file's own pause is at row 20 and the count starts again there, so the next wait comes 24
  // rows later, at row 44. Without the restart it would come at row 24.
  ASSERT_EQ(restarted.pauses.size(), 2u);
  EXPECT_EQ(restarted.pauses[1].row, 20u + 24u);
  ScreenModel cleared = render_display(repeat(20, "x\r\n") + "@CLS@" + thirty, "11/02/26");
  ASSERT_EQ(cleared.pauses.size(), 1u);
  EXPECT_EQ(cleared.pauses[0].row, 20u + 24u);
}

TEST(RenderDisplay, WrappedRowsCountTowardsAScreenful) {
  // 2000 cells without a line end make 25 rows by wrapping alone, which is just enough for one
  // wait.
  ScreenModel s = render_display(std::string(80 * 25, 'x'), "11/02/26");
  ASSERT_EQ(s.rows.size(), 25u);
  ASSERT_EQ(s.pauses.size(), 1u);
  EXPECT_EQ(s.pauses[0].row, 24u);
}

}  // namespace
}  // namespace tsc::show
