// The frame of an empty CALLERS.BBS as callers see it: box lines 79 columns
// wide in the right glyphs and colours.
#include <gtest/gtest.h>

#include <string>

#include "shared/cp437.h"
#include "show/callers_file.h"
#include "show/render_display.h"

namespace tsc::show {
namespace {

std::string row_glyphs(const Row& row) {
  std::string s;
  for (const Cell& cell : row.cells) append_cp437_utf8(s, cell.ch);
  return s;
}

std::string repeat(int n, const char* glyph) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

TEST(CallersFrame, TheEmptyFileHasTheSizeTheGeneratorWrites) {
  EXPECT_EQ(test::callers_file({}, "").size(), 932u);
}

TEST(CallersFrame, AnEmptyListShowsTheBoxesAsCallersSeeThem) {
  ScreenModel s = render_display(test::callers_file({}, ""), "11/02/26");
  // The header line shows nothing; the blank lines show one blank; the
  // closing line shows nothing but waits.
  ASSERT_EQ(s.rows.size(), 13u);
  const std::string top = "┌" + repeat(77, "─") + "┐";
  const std::string bottom = "└" + repeat(77, "─") + "┘";
  const std::vector<std::string> expected = {
      "",
      top,
      "│ 11/02/26              Wc4.x LAST TALLYSCROLL V 2.0                          │",
      "│" + repeat(77, "─") + "│",
      "│ Time User Name                Calling from             BPS   MIN MSG DNL    │",
      bottom,
      " ",
      " ",
      top,
      "│     N=NEWUSER C=COMMENT P=PAGED X=DROP CARRIER E=EXCCEDED TIME N=NORMAL     │",
      bottom,
      " ",
      "",
  };
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(row_glyphs(s.rows[r]), expected[r]) << "row " << r + 1;
  }
  for (std::size_t r : {1, 2, 3, 4, 5, 8, 9, 10}) {
    EXPECT_EQ(s.rows[r].cells.size(), 79u) << "row " << r + 1;
  }
  // Cleared once at the top, no "more" prompts, one wait at the end.
  EXPECT_EQ(s.page_starts, std::vector<std::size_t>{0});
  ASSERT_EQ(s.pauses.size(), 1u);
  EXPECT_EQ(s.pauses[0].row, 12u);
  EXPECT_FALSE(s.pauses[0].page_full);
}

TEST(CallersFrame, TheBoxIsLitFromTheTopLeft) {
  ScreenModel s = render_display(test::callers_file({}, ""), "11/02/26");
  struct Lit {
    std::size_t row, column;
    std::uint8_t attr;
    const char* what;
  };
  // Light grey on blue for the top and left edges, black on blue for the right
  // and bottom ones; the date in light green, the title in yellow, the status
  // field in light red.
  const Lit cells[] = {
      {1, 0, 0x17, "top edge"},      {1, 77, 0x17, "top edge"},     {1, 78, 0x10, "top right"},
      {2, 0, 0x17, "left edge"},     {2, 78, 0x10, "right edge"},   {5, 0, 0x17, "bottom left"},
      {5, 1, 0x10, "bottom edge"},   {2, 2, 0x1A, "date"},          {2, 24, 0x1E, "title"},
      {2, 64, 0x1C, "status field"}, {2, 76, 0x1C, "status field"}, {2, 77, 0x10, "right edge"},
  };
  for (const Lit& c : cells) {
    EXPECT_EQ(int{s.rows[c.row].cells[c.column].attr}, int{c.attr})
        << c.what << " at row " << c.row << ", column " << c.column;
  }
}

TEST(CallersFrame, CallerRowsLineUpUnderTheHeadings) {
  ScreenModel s = render_display(test::callers_file(test::example_caller_rows(), "Hi"), "11/02/26");
  ASSERT_EQ(s.rows.size(), 15u);
  EXPECT_EQ(row_glyphs(s.rows[0]), "Hi");
  EXPECT_EQ(row_glyphs(s.rows[7]),
            "14:05 JOHN SMITH                ANYTOWN, OK              14400 26   1   1  X");
  EXPECT_EQ(row_glyphs(s.rows[8]),
            "14:40NMARY JONES                SPRINGFIELD              local 12   0   0C N");
  const std::vector<Cell>& mary = s.rows[8].cells;
  EXPECT_EQ(mary[0].attr, 0x09);             // the time
  EXPECT_EQ(mary[5].attr, 0x0A);             // the new-user mark
  EXPECT_EQ(mary[6].attr, 0x8B);             // a new user's name blinks
  EXPECT_EQ(mary[32].attr, 0x0A);            // the place
  EXPECT_EQ(mary[57].attr, 0x0D);            // the speed
  EXPECT_EQ(mary[63].attr, 0x0F);            // the minutes
  EXPECT_EQ(mary[73].attr, 0x0E);            // the letters
  EXPECT_EQ(s.rows[7].cells[6].attr, 0x0E);  // a known caller's name is yellow
}

}  // namespace
}  // namespace tsc::show
