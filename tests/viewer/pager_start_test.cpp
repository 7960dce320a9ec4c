// The pager's first screen, Q, and the screen it leaves, on the in-memory
// screen with keys from a script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/grid_text.h"
#include "support/scripted_platform.h"
#include "viewer/fixtures/fixture_store.h"
#include "viewer/pager.h"
#include "viewer/program.h"
#include "viewer/support/screen_test.h"

namespace tsc::viewer {
namespace {

// A manual without sections, so that the pager is the first screen.
struct PagerRun {
  tsc::test::FixtureStore plain = tsc::test::FixtureStore::from_file("unsectioned.txt");
  ManualStore& store = plain.store();
  ScreenState screen;
  ScriptedPlatform platform;
  // v names screen, platform and store in its initialiser, so it is declared after them: members
  // are initialised in declaration order, and the constructor's own initialiser has filled
  // platform by the time v is built.
  ViewerContext v{
      .screen = screen, .platform = platform, .store = store, .search = {}, .file_name = {}};
  explicit PagerRun(std::vector<Key> keys, bool colour = true)
      : platform(std::move(keys), colour) {}
};

TEST(PagerStart, FirstScreenInTheStoresSchemeWithTheCursorOff) {
  PagerRun r({ordinary('q')});
  ASSERT_TRUE(start_viewer(r.v, {}));
  show_first_screen(r.v);
  run_key_loop(r.v);
  ASSERT_EQ(r.platform.shown.size(), 1u);
  const CellGrid& g = r.platform.shown[0];
  EXPECT_EQ(row_attrs(g, 1, 1, 80), attr_run(0x70, 80));
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(row_attrs(g, row, 1, 80), attr_run(0x1E, 80)) << row;
    std::string line = r.store.fetch_line_text(static_cast<std::uint16_t>(row - 1), false);
    line.resize(80, ' ');
    EXPECT_EQ(row_text(g, row), line) << row;
  }
  // The number is right-aligned in the six columns after the colon, so the 1 stands in column 12
  // and the arrow bytes fill columns 15 to 17.
  EXPECT_EQ(row_text(g, 25, 1, 17), " Line:     1  \x18/\x19");
  EXPECT_EQ(row_attrs(g, 25, 1, 80), attr_run(0x70, 80));
  EXPECT_FALSE(g.cursor_shape.visible());
}

TEST(PagerStart, MonochromeDisplayUsesSchemeZero) {
  PagerRun r({ordinary('q')}, false);
  ASSERT_TRUE(start_viewer(r.v, {}));
  show_first_screen(r.v);
  EXPECT_EQ(row_attrs(r.screen.grid, 2, 1, 80), attr_run(0x07, 80));
  EXPECT_EQ(row_attrs(r.screen.grid, 25, 1, 80), attr_run(0x70, 80));
}

TEST(PagerStart, AnInvalidColourArgumentShowsNothing) {
  for (const std::string arg : {"19", "-1", "x", ""}) {
    PagerRun r({});
    const std::vector<std::string> args = {arg};
    EXPECT_FALSE(start_viewer(r.v, args)) << arg;
    EXPECT_TRUE(r.platform.shown.empty());
  }
  // A valid argument for contrast: scheme 4 gives row 25 the attribute 0x1E, where a colour start
  // without arguments gives 0x70.
  PagerRun r({});
  const std::vector<std::string> args = {"4"};
  ASSERT_TRUE(start_viewer(r.v, args));
  show_first_screen(r.v);
  EXPECT_EQ(row_attrs(r.screen.grid, 25, 1, 80), attr_run(0x1E, 80));
}

TEST(PagerStart, OnlyAnOrdinaryQOrqEndsTheLoop) {
  // PgDn's scan code is the letter Q's code; it must not end the viewer.
  PagerRun r({extended(0x51), ordinary('x'), extended(0x10), ordinary('Q'), ordinary('z')});
  ASSERT_TRUE(start_viewer(r.v, {}));
  show_first_screen(r.v);
  run_key_loop(r.v);
  EXPECT_EQ(r.platform.keys_left(), 1u);
  // PgDn did act: the line number went from 1 to 23, a step of 22 in a text area of 23 rows, so
  // one line stays in view. The one key left over is the z after Q.
  EXPECT_EQ(row_text(r.screen.grid, 25, 1, 12), " Line:    23");
}

TEST(PagerStart, EndLeavesABlankScreenInTheStartUpAttributeWithTheCursorOn) {
  PagerRun r({ordinary('q')});
  ASSERT_TRUE(start_viewer(r.v, {}));
  show_first_screen(r.v);
  run_key_loop(r.v);
  end_viewer(r.v);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(row_attrs(r.screen.grid, row, 1, 80), attr_run(kStartUpAttr, 80)) << row;
    EXPECT_EQ(row_text(r.screen.grid, row), std::string(80, ' ')) << row;
  }
  EXPECT_TRUE(r.screen.grid.cursor_shape.visible());
}

}  // namespace
}  // namespace tsc::viewer
