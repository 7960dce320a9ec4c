/*
 * Exercises the drawing layer on a ScreenState held in memory: text output, filled rectangles,
 * frames, the window stack and the cursor shape. Each test draws with one or two calls and reads
 * the cells back with row_text and row_attrs, looking past the edges of the drawn area as well.
 * Coordinates are 1-based, column before row, with both ends included. Windows build on the rest:
 * opening one saves the screen, and closing brings back cells, cursor and shape in reverse order.
 */
#include <gtest/gtest.h>

#include <string>

#include "viewer/screen/screen.h"
#include "viewer/support/screen_test.h"

namespace tsc::viewer {
namespace {

// A screen where every cell differs from its neighbours, so that a restore
// that puts back the wrong cell shows.
ScreenState patterned_screen() {
  ScreenState s;
  for (int row = 1; row <= CellGrid::kRows; ++row) {
    for (int col = 1; col <= CellGrid::kCols; ++col) {
      // Characters run from '!' to 'z' and repeat along a diagonal, where the column goes up as
      // the row goes down. The attribute still differs there, by 3 - 1 = 2, so the two together
      // tell neighbours apart. Its sum can reach 265 and wraps in 8 bits, which does no harm.
      s.grid.at(col, row) = Cell{static_cast<unsigned char>('!' + (col + row) % 90),
                                 static_cast<std::uint8_t>(col * 3 + row)};
    }
  }
  return s;
}

// An odd blank goes to the right: "abc" leaves 7, of which 3 come first, so it starts at 10 + 3 =
// 13. The 12-character text starts at column 10 and runs on past column 19 without being cut.
TEST(WriteCentred, ShortTextsAreCentredLongOnesStartAtTheLeft) {
  struct Case {
    std::string text;
    int expected_start;
  };
  // Columns 10..19 are 10 wide.
  const Case cases[] = {
      {"abc", 13},         // 7 blanks: 3 left, 4 right
      {"abcd", 13},        // 6 blanks: 3 and 3
      {"0123456789", 10},  // as wide as the space
      {"0123456789AB", 10}, {"", 15},
  };
  for (const Case& c : cases) {
    ScreenState s;
    write_centred(s, 10, 19, 3, 0x1F, c.text);
    // The 80 blanks at the end are more than needed; the comparison cuts the string to one row.
    const std::string expected =
        std::string(c.expected_start - 1, ' ') + c.text + std::string(80, ' ');
    EXPECT_EQ(row_text(s.grid, 3), expected.substr(0, 80)) << c.text;
  }
}

// From column 79 of row 3, "ab" fills the row and "cd" goes to row 4. On row 25 there is no next
// row, so the rest is dropped and does not come round to row 1. The cursor stays at 5,5 because
// write_at takes its own position.
TEST(WriteAt, RunsOnIntoTheNextRowAndStopsAtTheEndOfTheScreen) {
  ScreenState s;
  go_to(s, 5, 5);
  write_at(s, 79, 3, 0x4E, "abcd");
  EXPECT_EQ(row_text(s.grid, 3, 79, 80), "ab");
  EXPECT_EQ(row_text(s.grid, 4, 1, 3), "cd ");
  EXPECT_EQ(row_attrs(s.grid, 4, 1, 3), "4E 4E 07");
  EXPECT_EQ(where(s), (CursorPosition{5, 5}));

  write_at(s, 79, 25, 0x4E, "xyz and more");
  EXPECT_EQ(row_text(s.grid, 25, 78, 80), " xy");
  EXPECT_EQ(row_text(s.grid, 1, 1, 5), "     ");
}

// Each call goes on where the last one ended: three characters from column 3 leave the cursor at
// column 6.
TEST(WriteAtCursor, WritesInTheCurrentAttributeAndMovesTheCursor) {
  ScreenState s;
  s.current_attr = 0x5F;
  go_to(s, 3, 7);
  write_at_cursor(s, "ab");
  write_at_cursor(s, "c");
  EXPECT_EQ(row_text(s.grid, 7, 1, 6), "  abc ");
  EXPECT_EQ(row_attrs(s.grid, 7, 2, 6), "07 5F 5F 5F 07");
  EXPECT_EQ(where(s), (CursorPosition{6, 7}));
}

TEST(FillRect, FillsEveryCellAndNothingElse) {
  ScreenState s;
  fill_rect(s, 2, 3, 4, 4, 0x30, '#');
  EXPECT_EQ(row_text(s.grid, 2, 1, 5), "     ");
  EXPECT_EQ(row_text(s.grid, 3, 1, 5), " ### ");
  EXPECT_EQ(row_text(s.grid, 4, 1, 5), " ### ");
  EXPECT_EQ(row_text(s.grid, 5, 1, 5), "     ");
  EXPECT_EQ(row_attrs(s.grid, 4, 1, 5), "07 30 30 30 07");
}

// Styles 0 to 4 select a set of line characters; the other values tried, '*' and 177, are
// themselves used as the character for the whole frame.
TEST(DrawFrame, EveryStyleDrawsItsCornersAndEdges) {
  struct Case {
    int style;
    // top left, top right, bottom left, bottom right, horizontal, vertical
    unsigned char f[6];
  };
  const Case cases[] = {
      {0, {' ', ' ', ' ', ' ', ' ', ' '}},   {1, {218, 191, 192, 217, 196, 179}},
      {2, {201, 187, 200, 188, 205, 186}},   {3, {214, 183, 211, 189, 196, 186}},
      {4, {213, 184, 212, 190, 205, 179}},   {'*', {'*', '*', '*', '*', '*', '*'}},
      {177, {177, 177, 177, 177, 177, 177}},
  };
  for (const Case& c : cases) {
    ScreenState s;
    fill_rect(s, 1, 1, 80, 25, 0x07, '.');
    // The frame spans columns 3 to 7, two corners and three edge cells. Rows are read from column
    // 2 to 8, so a dot on each side shows that nothing spills over, and the dots inside show that
    // the interior is not filled.
    draw_frame(s, 3, 2, 7, 5, 0x1E, c.style);
    const std::string top =
        std::string(1, c.f[0]) + std::string(3, c.f[4]) + std::string(1, c.f[1]);
    const std::string side = std::string(1, c.f[5]) + "..." + std::string(1, c.f[5]);
    const std::string bottom =
        std::string(1, c.f[2]) + std::string(3, c.f[4]) + std::string(1, c.f[3]);
    EXPECT_EQ(row_text(s.grid, 1, 2, 8), ".......") << c.style;
    EXPECT_EQ(row_text(s.grid, 2, 2, 8), "." + top + ".") << c.style;
    EXPECT_EQ(row_text(s.grid, 3, 2, 8), "." + side + ".") << c.style;
    EXPECT_EQ(row_text(s.grid, 4, 2, 8), "." + side + ".") << c.style;
    EXPECT_EQ(row_text(s.grid, 5, 2, 8), "." + bottom + ".") << c.style;
    EXPECT_EQ(row_text(s.grid, 6, 2, 8), ".......") << c.style;
    EXPECT_EQ(row_attrs(s.grid, 3, 2, 8), "07 1E 07 07 07 1E 07") << c.style;
  }
}

// Columns 8 to 72 are 65 cells: a blank, the frame at 9, 61 cells inside, the frame at 71 and
// another blank. There is no such margin above or below, so the frame lies on rows 6 and 20.
TEST(Window, OpenBlanksTheRectangleWithTheFrameOneColumnIn) {
  ScreenState s = patterned_screen();
  open_window(s, 8, 6, 72, 20, 0x1F, kFrameSingle);
  const std::string inside(61, ' ');
  EXPECT_EQ(row_text(s.grid, 6, 8, 72), " \xDA" + std::string(61, '\xC4') + "\xBF ");
  EXPECT_EQ(row_text(s.grid, 13, 8, 72), " \xB3" + inside + "\xB3 ");
  EXPECT_EQ(row_text(s.grid, 20, 8, 72), " \xC0" + std::string(61, '\xC4') + "\xD9 ");
  EXPECT_EQ(row_attrs(s.grid, 13, 8, 72), attr_run(0x1F, 65));
  // The cells around the window are untouched.
  EXPECT_EQ(s.grid.at(7, 13), patterned_screen().grid.at(7, 13));
  EXPECT_EQ(s.grid.at(73, 13), patterned_screen().grid.at(73, 13));
  EXPECT_EQ(s.grid.at(40, 5), patterned_screen().grid.at(40, 5));
  EXPECT_EQ(s.grid.at(40, 21), patterned_screen().grid.at(40, 21));
}

// The second window overlaps the first in columns 8 to 30 and rows 6 to 12. Putting the older
// picture back first would therefore leave wrong cells behind.
TEST(Window, CloseRestoresCellsCursorAndShapeNewestFirst) {
  ScreenState s = patterned_screen();
  go_to(s, 33, 25);
  cursor_off(s);
  // Copied after the cursor has been moved and hidden, since closing must bring back both.
  const CellGrid before = s.grid;

  open_window(s, 8, 6, 72, 20, 0x1F, kFrameSingle);
  go_to(s, 10, 10);
  cursor_on(s);
  write_at_cursor(s, "inner text");
  const CellGrid with_first = s.grid;

  open_window(s, 1, 1, 30, 12, 0x70, kFrameDouble);
  go_to(s, 2, 2);
  cursor_off(s);

  close_window(s);
  EXPECT_EQ(s.grid.cells, with_first.cells);
  // "inner text" has 10 characters, so the cursor had gone from column 10 to 20 before the second
  // window opened. The visible shape returns too, undoing the cursor_off made inside that window.
  EXPECT_EQ(where(s), (CursorPosition{20, 10}));
  EXPECT_EQ(s.grid.cursor_shape, (CursorShape{6, 7}));

  close_window(s);
  EXPECT_EQ(s.grid.cells, before.cells);
  EXPECT_EQ(where(s), (CursorPosition{33, 25}));
  EXPECT_EQ(s.grid.cursor_shape, (CursorShape{14, 0}));
  EXPECT_TRUE(s.windows.empty());

  // Nothing left to close: the screen stays as it is.
  close_window(s);
  EXPECT_EQ(s.grid.cells, before.cells);
}

TEST(Cursor, ShapesFollowTheDisplayKind) {
  ScreenState colour;
  colour.display_kind = kEgaVgaDisplay;
  cursor_on(colour);
  EXPECT_EQ(colour.grid.cursor_shape, (CursorShape{6, 7}));
  EXPECT_TRUE(colour.grid.cursor_shape.visible());
  cursor_off(colour);
  // Off is a shape of its own, starting at 14 and ending at 0, and visible() reports false for it.
  EXPECT_EQ(colour.grid.cursor_shape, (CursorShape{14, 0}));
  EXPECT_FALSE(colour.grid.cursor_shape.visible());

  ScreenState mono;
  mono.display_kind = kMonochromeDisplay;
  cursor_on(mono);
  EXPECT_EQ(mono.grid.cursor_shape, (CursorShape{12, 13}));
}

// The last cell of the screen must be readable, and a cell never written reads as a blank.
TEST(CharAt, ReadsTheShownCharacter) {
  ScreenState s;
  write_at(s, 80, 25, 0x07, "z");
  EXPECT_EQ(char_at(s, 80, 25), 'z');
  EXPECT_EQ(char_at(s, 1, 1), ' ');
}

}  // namespace
}  // namespace tsc::viewer
