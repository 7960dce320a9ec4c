// The search as the reader meets it: the questions on row 25, the scan with
// its progress figure and Esc test, the hit brought onto the screen and
// marked, the messages of a search that finds nothing, and R going on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/fixtures/fixture_store.h"
#include "viewer/pager.h"
#include "viewer/pager_test_run.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/status_lines.h"
#include "viewer/search.h"
#include "viewer/support/screen_test.h"

namespace tsc::viewer {
namespace {

using test::ViewerRun;
using tsc::test::FixtureStore;

// The keys of F: the text, Enter, and the answer to "Global or Local".
std::vector<Key> find_keys(const std::string& text, unsigned char mode) {
  std::vector<Key> keys = typed(text);
  keys.push_back(ordinary(kKeyEnter));
  keys.push_back(ordinary(mode));
  return keys;
}

void find(ViewerRun& r, const std::string& text, unsigned char mode = 'g') {
  r.platform.add(find_keys(text, mode));
  r.v.search.repeat = false;
  run_search(r.v);
}

void repeat(ViewerRun& r) {
  r.v.search.repeat = true;
  run_search(r.v);
  r.v.search.repeat = false;
}

std::string status_number(const ViewerRun& r) {
  return row_text(r.screen.grid, 25, 8, 12);
}

// Whether the screen is the pager's screen at the current view, untouched.
bool shows_pager_screen(ViewerRun& r) {
  const CellGrid before = r.screen.grid;
  redraw_pager_screen(r.v);
  return before.cells == r.screen.grid.cells;
}

// A manual of `count` lines of dots with `text` on the given lines.
std::string manual_with(int count, const std::vector<std::pair<int, std::string>>& lines) {
  std::string source;
  int next = 1;
  for (const auto& [line, text] : lines) {
    if (line > next) source += "#blank " + std::to_string(line - next) + "\n";
    source += text + "\n";
    next = line + 1;
  }
  if (count >= next) source += "#blank " + std::to_string(count - next + 1) + "\n";
  return source;
}

class SearchTest : public ::testing::Test {
 protected:
  void open(const std::string& source) {
    f = std::make_unique<FixtureStore>(source);
    r = std::make_unique<ViewerRun>(f->store(), std::vector<Key>{});
    // The pager screen at line 1, also for manuals that would open in the menu.
    r->start_screen();
    redraw_pager_screen(r->v);
  }
  std::unique_ptr<FixtureStore> f;
  std::unique_ptr<ViewerRun> r;
};

TEST_F(SearchTest, LettersMatchInEitherCaseAndRepeatGoesToTheNextLine) {
  open("nothing here\nTHE first\nthe the The\ntHe last\nno more\n");
  find(*r, "the");
  EXPECT_EQ(r->v.search.text, "the");
  EXPECT_EQ(r->v.search.pattern, "THE");
  EXPECT_EQ(r->v.search.continuation_line, 3);
  repeat(*r);
  EXPECT_EQ(r->v.search.continuation_line, 4);
  // Line 3 holds two more; the next repeat goes on at line 4 all the same.
  repeat(*r);
  EXPECT_EQ(r->v.search.continuation_line, 5);
  EXPECT_EQ(row_attrs(r->screen.grid, 5, 1, 4), attr_run(0x30, 3) + " 07");
  EXPECT_TRUE(r->platform.pauses.empty());
  repeat(*r);
  EXPECT_EQ(r->platform.pauses, std::vector<int>{1500});
  EXPECT_EQ(r->v.search.continuation_line, 5);
  // No progress test in a manual this short.
  EXPECT_EQ(r->platform.polls, 0);
}

TEST_F(SearchTest, TheQuestionsOnRowTwentyFive) {
  open("one\ntwo\n");
  r->v.search.text = "old";
  r->platform.add(typed("x"));
  r->platform.add({ordinary(kKeyEnter), extended('L'), ordinary('q'), ordinary(kKeyEnter)});
  run_search(r->v);
  const std::vector<CellGrid>& shown = r->platform.shown;
  ASSERT_EQ(shown.size(), 6u);
  // The last text is offered.
  EXPECT_EQ(row_text(shown[0], 25, 1, 18), " Text to find: old");
  const std::string question = " <G>lobal or <L>ocal search? G ";
  EXPECT_EQ(row_text(shown[2], 25, 1, 31), question);
  EXPECT_EQ(row_attrs(shown[2], 25, 1, 31), attr_run(0x1F, 31));
  EXPECT_EQ(shown[2].cursor_col, 30);
  EXPECT_TRUE(shown[2].cursor_shape.visible());
  // Neither the extended L nor q answered it; Enter kept the mode.
  EXPECT_TRUE(r->v.search.global);
  EXPECT_FALSE(r->screen.grid.cursor_shape.visible());
  EXPECT_EQ(r->screen.current_attr, r->screen.normal_attr);
}

TEST_F(SearchTest, HitsAreBroughtOntoTheScreenAndMarked) {
  open("#margin 3\n" + manual_with(320, {{5, "fifth line with a Needle"}, {300, "xx needle yy"}}));
  find(*r, "needle");
  // Line 5 stays where it is, on row 6.
  EXPECT_EQ(r->v.top_line, 1);
  EXPECT_EQ(status_number(*r), "    1");
  const std::uint8_t normal = r->screen.normal_attr;
  EXPECT_EQ(row_attrs(r->screen.grid, 6, 21, 28),
            attr_run(normal, 1) + " " + attr_run(0x30, 6) + " " + attr_run(normal, 1));
  EXPECT_EQ(row_text(r->screen.grid, 6, 22, 27), "Needle");

  repeat(*r);
  // Line 300 goes to row 12, ten lines under the top.
  EXPECT_EQ(r->v.top_line, 290);
  EXPECT_EQ(status_number(*r), "  290");
  EXPECT_EQ(row_text(r->screen.grid, 12, 1, 15), "   xx needle yy");
  EXPECT_EQ(row_attrs(r->screen.grid, 12, 6, 13),
            attr_run(normal, 1) + " " + attr_run(0x30, 6) + " " + attr_run(normal, 1));
  for (int row = 2; row <= 24; ++row) {
    if (row == 12) continue;
    EXPECT_EQ(row_attrs(r->screen.grid, row, 1, 80), attr_run(normal, 80)) << row;
  }
}

TEST_F(SearchTest, AHitNearTheEndLeavesBlankRowsBelowTheLastLine) {
  open(manual_with(40, {{38, "needle"}}));
  find(*r, "needle");
  EXPECT_EQ(r->v.top_line, 28);
  EXPECT_EQ(row_text(r->screen.grid, 12, 1, 6), "needle");
}

TEST_F(SearchTest, OnlyTheVisibleCellsOfAMatchAreMarked) {
  struct Case {
    std::string line;
    int h_offset;
    int first_col;
    int last_col;
    std::string shown;
  };
  const std::string dots(70, '.');
  const Case cases[] = {
      // Position 20 with 8 columns hidden: columns 12 to 17.
      {std::string(19, '.') + "needle", 8, 12, 17, "needle"},
      // Positions 5 to 10 with 8 hidden: only columns 1 and 2 show.
      {"....needle", 8, 1, 2, "le"},
      // Positions 78 to 83: the last three are beyond column 80.
      {dots + "1234567needle", 0, 78, 80, "nee"},
      // Hidden markers take no column, so they do not push the mark right.
      {"~ab~~needle", 0, 3, 8, "needle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    open(c.line + "\n");
    r->v.h_offset = static_cast<std::uint8_t>(c.h_offset);
    find(*r, "needle");
    const CellGrid& g = r->screen.grid;
    for (int col = 1; col <= 80; ++col) {
      const bool marked = col >= c.first_col && col <= c.last_col;
      EXPECT_EQ(g.at(col, 2).attr, marked ? 0x30 : r->screen.normal_attr) << col;
    }
    EXPECT_EQ(row_text(g, 2, c.first_col, c.last_col), c.shown);
  }
}

TEST_F(SearchTest, TabsCodesAndAccentedLetters) {
  open("x{b}yz{/b} and a{tab}b\ncaf{x90}\ncaf{x82}\n");
  find(*r, "xyz");
  EXPECT_EQ(r->v.search.continuation_line, 2);
  find(*r, "a        b");
  EXPECT_EQ(r->v.search.continuation_line, 2);
  find(*r, "a  ");
  EXPECT_EQ(r->v.search.continuation_line, 2);
  // Accented letters cannot be typed, but a pattern holding one matches only
  // itself: a lower-case e acute is not the upper-case one.
  r->v.search.text = "caf\x82";
  r->v.search.pattern = "CAF\x82";
  r->v.search.continuation_line = 1;
  repeat(*r);
  EXPECT_EQ(r->v.search.continuation_line, 4);
}

TEST_F(SearchTest, ANewGlobalSearchStartsAtTheTopAndRepeatsNeverWrap) {
  open(tsc::test::fixture_source("sections.txt"));
  r->v.top_line = 12;
  redraw_pager_screen(r->v);
  find(*r, "needle");
  EXPECT_EQ(r->v.top_line, 1);
  EXPECT_EQ(r->v.line_range.first, 1);
  EXPECT_EQ(r->v.line_range.last, 15);
  const int expected_continuations[] = {10, 14, 15};
  for (const int next : expected_continuations) {
    repeat(*r);
    EXPECT_EQ(r->v.search.continuation_line, next);
  }
  repeat(*r);
  EXPECT_EQ(r->platform.pauses.size(), 1u);
  repeat(*r);
  EXPECT_EQ(r->platform.pauses.size(), 2u);
  EXPECT_EQ(r->v.search.continuation_line, 15);
  EXPECT_EQ(r->v.top_line, 4);
}

TEST_F(SearchTest, ALocalSearchKeepsToTheSectionOfTheTopLine) {
  open(tsc::test::fixture_source("sections.txt"));
  r->v.top_line = 8;
  redraw_pager_screen(r->v);
  find(*r, "needle", 'l');
  EXPECT_FALSE(r->v.search.global);
  EXPECT_EQ(r->v.line_range.first, 7);
  EXPECT_EQ(r->v.line_range.last, 11);
  EXPECT_EQ(r->v.search.continuation_line, 10);
  repeat(*r);
  ASSERT_EQ(r->platform.pauses.size(), 1u);
  EXPECT_EQ(row_text(r->platform.shown.back(), 25, 22, 59),
            "- Repeat (local) search unsuccessful -");
  // The mode is the default of the next question.
  r->platform.add(find_keys("needle", kKeyEnter));
  run_search(r->v);
  EXPECT_EQ(row_text(r->platform.shown.back(), 25, 1, 31), " <G>lobal or <L>ocal search? L ");
}

// Row 25 while the message of a search that found nothing is up.
struct MessageCase {
  bool repeat;
  unsigned char mode;
  std::string message;
};

TEST_F(SearchTest, TheFourMessagesOfASearchThatFindsNothing) {
  const MessageCase cases[] = {
      {false, 'g', "- Global search unsuccessful -"},
      {false, 'l', "- Local search unsuccessful -"},
      {true, 'g', "- Repeat (global) search unsuccessful -"},
      {true, 'l', "- Repeat (local) search unsuccessful -"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.message);
    // No sections: a local search covers the whole manual, but says "local".
    open("one\ntwo\nthree\nfour\n");
    r->v.top_line = 2;
    redraw_pager_screen(r->v);
    find(*r, "zebra", c.mode);
    if (c.repeat) repeat(*r);
    ASSERT_EQ(r->platform.pauses, std::vector<int>(c.repeat ? 2 : 1, 1500));
    const CellGrid& paused = r->platform.shown.back();
    const int length = static_cast<int>(c.message.size());
    const int start = 1 + (80 - length) / 2;
    std::string row(80, ' ');
    row.replace(static_cast<std::size_t>(start - 1), c.message.size(), c.message);
    EXPECT_EQ(row_text(paused, 25), row);
    EXPECT_EQ(row_attrs(paused, 25, start, start + length - 1), attr_run(0x0E, length));
    EXPECT_EQ(paused.at(start - 1, 25).attr, r->screen.normal_attr);
    EXPECT_EQ(r->v.line_range.first, 1);
    EXPECT_EQ(r->v.line_range.last, 4);
    // Then the status line is back and the view has not moved.
    EXPECT_EQ(r->v.top_line, 2);
    EXPECT_FALSE(r->v.search.continuation_set);
    EXPECT_TRUE(shows_pager_screen(*r));
  }
}

TEST_F(SearchTest, TheProgressFigureEveryEightyLines) {
  open(manual_with(200, {}));
  // A key waiting at line 80 (an extended Esc, which does not stop the scan)
  // and one at line 160: each is taken and dropped.
  r->platform.add(find_keys("zzz", 'g'));
  r->platform.add({extended(kKeyEsc), ordinary('y')});
  run_search(r->v);
  const std::vector<CellGrid>& shown = r->platform.shown;
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(row_text(shown[5], 25, 1, 18), " Searching (    ) ");
  EXPECT_EQ(row_attrs(shown[5], 25, 1, 18), attr_run(0x1F, 18));
  // round(100 x 79 / 200) = round(39.5), halves up.
  EXPECT_EQ(row_text(shown[6], 25, 1, 18), " Searching ( 40%) ");
  EXPECT_EQ(row_attrs(shown[6], 25, 13, 16), attr_run(0x1F, 4));
  EXPECT_EQ(r->platform.polls, 2);
  EXPECT_EQ(r->platform.pauses.size(), 1u);
}

TEST_F(SearchTest, EscDuringTheScanStopsWithoutAMessage) {
  open(manual_with(200, {{150, "needle"}}));
  r->v.top_line = 5;
  redraw_pager_screen(r->v);
  r->platform.add(find_keys("needle", 'g'));
  r->platform.add(ordinary(kKeyEsc));
  run_search(r->v);
  EXPECT_EQ(r->platform.polls, 1);
  EXPECT_TRUE(r->platform.pauses.empty());
  EXPECT_EQ(r->v.top_line, 5);
  EXPECT_FALSE(r->v.search.continuation_set);
  EXPECT_TRUE(shows_pager_screen(*r));
}

TEST_F(SearchTest, EscAtTheTextLeavesEverythingAsItWas) {
  open("needle\n");
  r->v.search.text = "old";
  r->platform.add({ordinary('x'), ordinary(kKeyEsc)});
  run_search(r->v);
  EXPECT_EQ(r->v.search.text, "old");
  EXPECT_FALSE(r->v.line_range_set);
  EXPECT_TRUE(r->platform.pauses.empty());
  EXPECT_EQ(r->platform.keys_left(), 0u);
  EXPECT_TRUE(shows_pager_screen(*r));
}

TEST_F(SearchTest, EscAtTheModeKeepsTheTextAndSetsTheRange) {
  open(tsc::test::fixture_source("sections.txt"));
  r->v.top_line = 8;
  r->v.search.global = false;
  redraw_pager_screen(r->v);
  r->platform.add(find_keys("needle", kKeyEsc));
  run_search(r->v);
  EXPECT_EQ(r->v.search.text, "needle");
  EXPECT_TRUE(r->v.line_range_set);
  EXPECT_EQ(r->v.line_range.first, 7);
  EXPECT_EQ(r->v.line_range.last, 11);
  EXPECT_EQ(r->v.top_line, 8);
  EXPECT_FALSE(r->v.search.continuation_set);
  EXPECT_TRUE(shows_pager_screen(*r));
  // R before any hit starts at the first line of the range.
  repeat(*r);
  EXPECT_EQ(r->v.search.continuation_line, 10);
}

TEST_F(SearchTest, RepeatAfterAHitInTheLastLineFindsNothingAtOnce) {
  open("a\nb\nneedle\n");
  find(*r, "needle");
  repeat(*r);
  EXPECT_EQ(r->platform.pauses, std::vector<int>{1500});
  EXPECT_EQ(row_text(r->platform.shown.back(), 25, 21, 59),
            "- Repeat (global) search unsuccessful -");
}

TEST_F(SearchTest, ARepeatSearchSkipsTheProgressTestAtItsFirstLine) {
  open(manual_with(200, {{79, "needle"}, {170, "needle"}}));
  find(*r, "needle");
  EXPECT_EQ(r->v.search.continuation_line, 80);
  EXPECT_EQ(r->platform.polls, 0);
  repeat(*r);
  // Line 80 is where it starts: only line 160 is tested.
  EXPECT_EQ(r->platform.polls, 1);
  EXPECT_EQ(r->v.search.continuation_line, 171);
}

TEST_F(SearchTest, LinesBeforeTheRangeShowZeroPercent) {
  open(manual_with(300, {}));
  // An output operation moved the range past the last hit.
  r->v.search.text = "zzz";
  r->v.search.pattern = "ZZZ";
  r->v.search.continuation_set = true;
  r->v.search.continuation_line = 1;
  r->v.line_range = {200, 300};
  r->v.line_range_set = true;
  r->platform.add({ordinary('x'), ordinary('y'), ordinary('z')});
  repeat(*r);
  const std::vector<CellGrid>& shown = r->platform.shown;
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(row_text(shown[1], 25, 12, 17), "(  0%)");
  EXPECT_EQ(row_text(shown[2], 25, 12, 17), "(  0%)");
  EXPECT_EQ(row_text(shown[3], 25, 21, 59), "- Repeat (global) search unsuccessful -");
}

TEST(SearchPercentage, WholePercentWithHalvesUp) {
  struct Case {
    int line;
    LineRange range;
    int percent;
  };
  const Case cases[] = {
      {80, {1, 200}, 40},   {80, {1, 128}, 62},       {80, {1, 300}, 26},  {2, {1, 8}, 13},
      {8, {1, 8}, 88},      {1, {1, 8}, 0},           {80, {200, 300}, 0}, {240, {200, 300}, 40},
      {160, {1, 16800}, 1}, {16799, {1, 16800}, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search_percentage(c.line, c.range), c.percent)
        << c.line << " in " << c.range.first << ".." << c.range.last;
  }
}

}  // namespace
}  // namespace tsc::viewer
