/*
 * Paints manual lines into screen rows and checks both characters and attributes, cell by cell.
 * paint_text_row turns one stored line into 80 cells, applying margin, horizontal offset, TABs,
 * emphasis codes and fragments. redraw_text_area does the same for rows 2 to 24, and
 * scroll_text_area moves those rows by one and leaves a blank one to be painted. Rows 1 and 25
 * must stay untouched by both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/screen/colours.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/text_rows.h"
#include "viewer/support/screen_test.h"
#include "viewer/support/store_image.h"

namespace tsc::viewer {
namespace {

// Scheme 13: normal 0x1E, emphasis 0x1F.
constexpr char kNormal = 'n';
constexpr char kEmphasis = 'e';

// One letter per cell of the row: n for the normal attribute, e for emphasis,
// ? for anything else.
std::string attr_letters(const ScreenState& s, int row) {
  std::string out;
  for (int col = 1; col <= CellGrid::kCols; ++col) {
    const std::uint8_t a = s.grid.at(col, row).attr;
    // Works only while the normal and emphasis attributes differ, as they do in scheme 13; if they
    // were equal, each cell would come out as n.
    out += a == s.normal_attr ? kNormal : a == s.emphasis_attr ? kEmphasis : '?';
  }
  return out;
}

// The text may have at most 80 characters. The subtraction is unsigned, so a longer one would ask
// for an enormous fill.
std::string padded(const std::string& text, char fill = ' ') {
  return text + std::string(80 - text.size(), fill);
}

struct RowCase {
  const char* name;
  std::string line;
  int margin;
  int h;
  bool fragments;
  std::string text;   // the row's 80 characters, blanks added
  std::string attrs;  // as attr_letters, the last letter repeated to column 80
};

// Margin and text form one long row, and the offset cuts columns from its left: margin 4 with
// offset 6 loses the margin and "ab", leaving "c". A code cut off this way has no effect on what
// follows. Emphasis still on at the end of the text also colours the blanks up to column 80.
TEST(PaintTextRow, MarginOffsetTabsCodesAndFragments) {
  const std::string letters75 =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklm";
  // After 71 characters a TAB ends at column 79 and "x" takes column 80. After 73 it would need
  // column 81, so the row ends there and "x" is not painted either. An offset of 3 into a leading
  // TAB leaves 8 - 3 = 5 blanks. Some strings are split after a code because the hex escape would
  // otherwise take in the letters behind it, as "\x06" followed by "abc" would.
  const RowCase cases[] = {
      {"75 characters and TABs", letters75 + "\t\t", 0, 0, false, letters75, "n"},
      {"a TAB that does not fit ends the row", letters75.substr(0, 73) + "\tx", 0, 0, false,
       letters75.substr(0, 73), "n"},
      {"column 80 is used", letters75.substr(0, 71) + "\tx", 0, 0, false,
       letters75.substr(0, 71) + "        x", "n"},
      {"a TAB is 8 columns wherever it stands", "abc\tX", 0, 0, false, "abc        X", "n"},
      {"h 1 starts at the second character", "abcdef", 0, 1, false, "bcdef", "n"},
      {"h 3 inside a leading TAB", "\tXY", 0, 3, false, "     XY", "n"},
      {"the line ends left of the screen", "abc", 0, 5, false, "", "n"},
      {"unmatched switch-on colours the rest of the row",
       "ab\x06"
       "cd",
       0, 0, false, "abcd", "nne"},
      {"switch-off goes back to normal",
       "a\x10"
       "b\x11"
       "c",
       0, 0, false, "abc", "nen"},
      {"underline codes",
       "\x03"
       "ab\x04",
       0, 0, false, "ab", "een"},
      {"an emphasised TAB", "\x06\tX", 0, 0, false, "        X", "e"},
      {"codes skipped by the offset do not count",
       "\x06"
       "abc",
       0, 2, false, "c", "n"},
      {"the hidden marker takes no column", "a~b~", 0, 0, false, "ab", "n"},
      {"left margin", "abc", 4, 0, false, "    abc", "n"},
      {"offset smaller than the margin", "abc", 4, 2, false, "  abc", "n"},
      {"offset past the margin", "abc", 4, 6, false, "c", "n"},
      {"a margin of 80 leaves a blank row", "abc", 80, 0, false, "", "n"},
      {"a margin beyond the row",
       "\x06"
       "abc",
       200, 0, false, "", "n"},
      {"fragments are written out", "x\x7F\xE0", 0, 0, true, "x thell", "n"},
      {"a fragment that does not fit ends the row",
       letters75.substr(0, 75) + "ab" +
           "\x7F"
           "z",
       0, 0, true, letters75 + "ab", "n"},
      {"the offset splits a fragment",
       "\x7F"
       "z",
       0, 2, true, "  z", "n"},
      {"without fragments the byte is one character", "x\xE0y", 0, 0, false, "x\xE0y", "n"},
  };
  for (const RowCase& c : cases) {
    test::StoreImage image(
        {.lines = {c.line, "next"}, .left_margin = c.margin, .fragments_on = c.fragments});
    const ManualStore store = image.store();
    ScreenState s;
    apply_colour_scheme(s, 13);
    // Filled with a character and attribute that no case expects, so a cell left unpainted shows
    // up as # or ?.
    fill_rect(s, 1, 1, 80, 25, 0x40, '#');
    paint_text_row(s, store, 1, 7, c.h);
    // Painted straight after the first row with the same offset, to show that emphasis left on in
    // one line does not reach the next.
    paint_text_row(s, store, 2, 8, c.h);
    EXPECT_EQ(row_text(s.grid, 7), padded(c.text)) << c.name;
    EXPECT_EQ(attr_letters(s, 7), padded(c.attrs, c.attrs.back())) << c.name;
    // The next row starts in the normal attribute whatever came before.
    EXPECT_EQ(attr_letters(s, 8), std::string(80, kNormal)) << c.name;
    EXPECT_EQ(row_text(s.grid, 6), std::string(80, '#')) << c.name;
  }
}

// Lines count from 1, so 0 lies before the first and 3 after the last of two. Both rows must be
// painted blank, not skipped, or old text would remain.
TEST(PaintTextRow, ALineOutsideTheManualIsABlankRow) {
  test::StoreImage image({.lines = {"one", "two"}});
  const ManualStore store = image.store();
  ScreenState s;
  apply_colour_scheme(s, 13);
  fill_rect(s, 1, 1, 80, 25, 0x40, '#');
  paint_text_row(s, store, 3, 10);
  paint_text_row(s, store, 0, 11);
  for (const int row : {10, 11}) {
    EXPECT_EQ(row_text(s.grid, row), std::string(80, ' ')) << row;
    EXPECT_EQ(row_attrs(s.grid, row, 1, 80), attr_run(0x1E, 80)) << row;
  }
}

TEST(RedrawTextArea, ShowsTwentyThreeLinesFromTheTopLine) {
  test::StoreImage image({.lines = {"1", "2", "3", "4", "5"}});
  const ManualStore store = image.store();
  ScreenState s;
  fill_rect(s, 1, 1, 80, 25, 0x40, '#');
  redraw_text_area(s, store, 3);
  EXPECT_EQ(row_text(s.grid, 1), std::string(80, '#'));
  EXPECT_EQ(row_text(s.grid, 2), padded("3"));
  EXPECT_EQ(row_text(s.grid, 4), padded("5"));
  for (int row = 5; row <= 24; ++row) EXPECT_EQ(row_text(s.grid, row), padded("")) << row;
  EXPECT_EQ(row_text(s.grid, 25), std::string(80, '#'));
}

TEST(ScrollTextArea, MovesRows2To24AndBringsInABlankRow) {
  ScreenState s;
  for (int row = 1; row <= 25; ++row) {
    // Each row's attribute equals its number, which shows whether attributes travel with the text:
    // after scrolling up, row 2 holds "row 3" with 03.
    write_at(s, 1, row, static_cast<std::uint8_t>(row), "row " + std::to_string(row));
  }
  // The row that comes in is blanked in current_attr, so it gets a value that no row has yet.
  s.current_attr = 0x5A;
  // Both directions start from a copy of the same screen, so the second does not depend on the
  // first.
  ScreenState up = s;
  scroll_text_area(up, ScrollDirection::up);
  EXPECT_EQ(row_text(up.grid, 1, 1, 6), "row 1 ");
  EXPECT_EQ(row_text(up.grid, 2, 1, 6), "row 3 ");
  EXPECT_EQ(row_attrs(up.grid, 2, 1, 1), "03");
  EXPECT_EQ(row_text(up.grid, 23, 1, 6), "row 24");
  EXPECT_EQ(row_text(up.grid, 24), std::string(80, ' '));
  EXPECT_EQ(row_attrs(up.grid, 24, 1, 80), attr_run(0x5A, 80));
  EXPECT_EQ(row_text(up.grid, 25, 1, 6), "row 25");

  ScreenState down = s;
  scroll_text_area(down, ScrollDirection::down);
  EXPECT_EQ(row_text(down.grid, 1, 1, 6), "row 1 ");
  EXPECT_EQ(row_text(down.grid, 2), std::string(80, ' '));
  EXPECT_EQ(row_attrs(down.grid, 2, 1, 80), attr_run(0x5A, 80));
  EXPECT_EQ(row_text(down.grid, 3, 1, 6), "row 2 ");
  EXPECT_EQ(row_text(down.grid, 24, 1, 6), "row 23");
  EXPECT_EQ(row_text(down.grid, 25, 1, 6), "row 25");
}

}  // namespace
}  // namespace tsc::viewer
