/*
 * Draws the title row and the status row for small store images and compares them with the
 * expected 80 columns. redraw_status_lines paints both rows for a given top line;
 * update_position_display then changes the line number and the section name as the reader moves.
 * What appears depends on the store's permission, title and sections, and the attributes come from
 * the scheme set beforehand.
 */
#include <gtest/gtest.h>

#include <string>

#include "viewer/screen/colours.h"
#include "viewer/screen/status_lines.h"
#include "viewer/support/screen_test.h"
#include "viewer/support/store_image.h"

namespace tsc::viewer {
namespace {

// The scheme has to be set before drawing. With 13, the status rows are 0x70 and the normal
// attribute is 0x1E, so the two can be told apart.
ScreenState scheme_13_screen() {
  ScreenState s;
  apply_colour_scheme(s, 13);
  return s;
}

// The value is matched as a whole and not bit by bit: 9 shares its lowest bit with 1 but gives no
// hint. The hint keeps its 19 columns even when blank, so 53 + 19 + 8 makes 80 and <Q>uit never
// moves.
TEST(StatusLine, OutputHintFollowsThePermission) {
  const std::string head = " Line:     1  \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
  struct Case {
    int permission;
    std::string hint;  // columns 54..72
  };
  const Case cases[] = {
      {0, std::string(19, ' ')},  {1, "<P>rint,           "}, {2, "<T>o file,         "},
      {3, "<P>rint, <T>o file,"}, {9, std::string(19, ' ')},
  };
  for (const Case& c : cases) {
    test::StoreImage image({.lines = {"x"}, .output_permission = c.permission});
    const ManualStore store = image.store();
    ScreenState s = scheme_13_screen();
    redraw_status_lines(s, store, 1);
    EXPECT_EQ(row_text(s.grid, 25), head + c.hint + " <Q>uit ") << c.permission;
    EXPECT_EQ(row_attrs(s.grid, 25, 1, 80), attr_run(0x70, 80)) << c.permission;
  }
}

// The number has five columns, which 65535 fills completely. Going from 1 to 128 and on to 65535
// changes only the digits, while the text from column 15 on stays in place.
TEST(StatusLine, TheTopLineIsRightAlignedInColumns8To12) {
  test::StoreImage image({.lines = {"x"}});
  const ManualStore store = image.store();
  ScreenState s = scheme_13_screen();
  redraw_status_lines(s, store, 1);
  EXPECT_EQ(row_text(s.grid, 25, 8, 14), "    1  ");
  EXPECT_EQ(row_text(s.grid, 25, 15, 17), "\x18/\x19");

  update_position_display(s, store, 128);
  EXPECT_EQ(row_text(s.grid, 25, 8, 12), "  128");
  update_position_display(s, store, 65535);
  EXPECT_EQ(row_text(s.grid, 25, 1, 20), " Line: 65535  \x18/\x19, P");
}

// The title's 12 characters and 52 blanks reach column 64; the hints own columns 65 to 80. Without
// sections <M>enu is missing and <I>nfo moves to the right edge.
TEST(TitleLine, TitleAndTheInfoHintWithoutSections) {
  test::StoreImage image({.lines = {"x"}, .title = "Board manual"});
  const ManualStore store = image.store();
  ScreenState s = scheme_13_screen();
  redraw_status_lines(s, store, 1);
  EXPECT_EQ(row_text(s.grid, 1), "Board manual" + std::string(52, ' ') + "         <I>nfo ");
  EXPECT_EQ(row_attrs(s.grid, 1, 1, 80), attr_run(0x70, 80));
}

TEST(TitleLine, TheSectionOfTheTopLineIsCentredAndCoversThePreviousName) {
  test::StoreImage image({.lines = {"a", "b", "c", "d", "e"},
                          .section_names = {"Intro  ", "Second part"},
                          .section_starts = {2, 4}});
  ManualStore store = image.store();
  // Done before the first draw. Both names are shown 11 characters long, the length of "Second
  // part", so they start in the same column and a new name covers the old one entirely.
  store.prepare_section_names();
  ScreenState s = scheme_13_screen();

  redraw_status_lines(s, store, 1);  // before the first start: the first name
  // "\x15-" and 11 characters in columns 23..64 (42 wide): 14 blanks before.
  const std::string first = std::string(36, ' ') + "\x15-Intro      ";
  EXPECT_EQ(row_text(s.grid, 1, 1, 64), first + std::string(64 - first.size(), ' '));
  EXPECT_EQ(row_text(s.grid, 1, 65, 80), " <I>nfo, <M>enu ");

  update_position_display(s, store, 4);
  EXPECT_EQ(row_text(s.grid, 1, 37, 49), "\x15-Second part");
  EXPECT_EQ(row_text(s.grid, 1, 1, 36), std::string(36, ' '));
  EXPECT_EQ(row_text(s.grid, 1, 50, 64), std::string(15, ' '));
  EXPECT_EQ(row_attrs(s.grid, 1, 37, 49), attr_run(0x70, 13));
  EXPECT_EQ(row_text(s.grid, 25, 8, 12), "    4");
}

// The cleared row takes the normal 0x1E, not the 0x70 of the status line that stood there.
TEST(StatusRow, ClearingLeavesBlanksInTheNormalAttribute) {
  test::StoreImage image({.lines = {"x"}});
  const ManualStore store = image.store();
  ScreenState s = scheme_13_screen();
  redraw_status_lines(s, store, 1);
  clear_status_row(s);
  EXPECT_EQ(row_text(s.grid, 25), std::string(80, ' '));
  EXPECT_EQ(row_attrs(s.grid, 25, 1, 80), attr_run(0x1E, 80));
}

}  // namespace
}  // namespace tsc::viewer
