// The section menu on the in-memory screen: what it draws, how the keys and
// typed letters move the selection, and what Enter and Esc leave behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/fixtures/fixture_store.h"
#include "viewer/menu.h"
#include "viewer/pager.h"
#include "viewer/pager_test_run.h"
#include "viewer/screen/keyboard.h"
#include "viewer/support/screen_test.h"

namespace tsc::viewer {
namespace {

using test::ViewerRun;

// A manual with one two-line section per name.
std::string menu_source(const std::vector<std::string>& names) {
  std::string source;
  for (const std::string& name : names) {
    source += "#section " + name + "\n";
    source += "First line of " + name + ".\nSecond line.\n";
  }
  return source;
}

// Numbering starts at 1, so the number in a name is also the entry number that the menu's
// selection uses for it.
std::vector<std::string> numbered_names(int n) {
  std::vector<std::string> names;
  for (int k = 1; k <= n; ++k) names.push_back("Section " + std::to_string(k));
  return names;
}

std::vector<Key> repeated(Key key, int times) {
  return std::vector<Key>(static_cast<std::size_t>(times), key);
}

// Joins two key scripts, which std::vector cannot do by itself. The left side is taken by value,
// so neither argument is changed.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MenuScreen, FrameHeadingsNamesSelectionAndHint) {
  tsc::test::FixtureStore f = tsc::test::FixtureStore::from_file("sections.txt");
  ViewerRun r(f.store(), {ordinary(kKeyEsc)});
  r.start();
  // The platform keeps one copy of the screen for each wait for a key. Esc is the only key here,
  // so there must be exactly one, and shown[0] exists.
  ASSERT_EQ(r.platform.shown.size(), 1u);
  const CellGrid& g = r.platform.shown[0];

  // Colour set 2: light grey on black, the bar black on cyan, headings yellow.
  EXPECT_EQ(g.at(1, 1).ch, 218);
  // The remaining corners of the frame, then one cell of its left side and one of its bottom edge.
  EXPECT_EQ(g.at(80, 1).ch, 191);
  EXPECT_EQ(g.at(1, 25).ch, 192);
  EXPECT_EQ(g.at(80, 25).ch, 217);
  EXPECT_EQ(g.at(1, 12).ch, 179);
  EXPECT_EQ(g.at(40, 25).ch, 196);
  EXPECT_EQ(row_attrs(g, 25, 1, 80), attr_run(0x07, 80));
  // The heading's 16 characters leave 64 of the 80 columns, 32 on each side, so it runs from 33 to
  // 48 and the frame line goes on at column 32.
  EXPECT_EQ(row_text(g, 1, 33, 48), "Choose a section");
  EXPECT_EQ(row_attrs(g, 1, 33, 48), attr_run(0x0E, 16));
  EXPECT_EQ(g.at(32, 1).ch, 196);
  // 21 characters leave an odd 59 columns: 29 to the left and 30 to the right.
  EXPECT_EQ(row_text(g, 2, 30, 50), "of the fixture manual");
  EXPECT_EQ(row_attrs(g, 2, 30, 50), attr_run(0x0E, 21));

  // Three names of width 12 in one column from column 35, rows 12 to 14.
  EXPECT_EQ(row_text(g, 12, 35, 46), "Introduction");
  // The first entry is selected at the start, and its bar is as wide as the longest name.
  EXPECT_EQ(row_attrs(g, 12, 35, 46), attr_run(0x30, 12));
  EXPECT_EQ(row_text(g, 13, 35, 46), "Installation");
  // Shorter names are padded to the common width, here 5 letters and 7 blanks, so the bar has the
  // same length on each entry.
  EXPECT_EQ(row_text(g, 14, 35, 46), "Index       ");
  EXPECT_EQ(row_attrs(g, 14, 35, 46), attr_run(0x07, 12));
  // The rows next to the list stay blank from column 2 to 79, the 78 cells inside the frame.
  EXPECT_EQ(row_text(g, 11, 2, 79), std::string(78, ' '));
  EXPECT_EQ(row_text(g, 15, 2, 79), std::string(78, ' '));

  // The hint ends in column 49, so typed letters start at column 50, where the cursor waits.
  EXPECT_EQ(row_text(g, 24, 18, 49), "Use arrow keys or type letters: ");
  EXPECT_EQ(row_attrs(g, 24, 18, 49), attr_run(0x07, 32));
  EXPECT_EQ(g.cursor_col, 50);
  EXPECT_EQ(g.cursor_row, 24);
  EXPECT_TRUE(g.cursor_shape.visible());
}

TEST(MenuScreen, FortyCharacterNamesFillTwoColumnsEdgeToEdge) {
  // With 16 names the menu changes from one column to two; 15 would still fit in one.
  std::vector<std::string> names = numbered_names(16);
  names[0] = std::string(40, 'W');
  tsc::test::FixtureStore f(menu_source(names));
  ViewerRun r(f.store(), {ordinary(kKeyEsc)});
  r.start();
  const CellGrid& g = r.platform.shown.at(0);
  // Columns of 8 from row 10: entry 1 from column 1, entry 9 up to column 80,
  // over the frame.
  EXPECT_EQ(row_text(g, 10, 1, 40), std::string(40, 'W'));
  // Entries run down the columns, so entry 9 heads the second one. 9 characters and 31 blanks make
  // up the width of 40.
  EXPECT_EQ(row_text(g, 10, 41, 80), "Section 9" + std::string(31, ' '));
  // Entry 16 is the eighth of its column, on row 10 + 7 = 17.
  EXPECT_EQ(row_text(g, 17, 41, 80), "Section 16" + std::string(30, ' '));
}

TEST(MenuScreen, ThreeColumnsCutNamesTo22ForTheRestOfTheRun) {
  // 31 is the smallest number of names that gives three columns.
  std::vector<std::string> names = numbered_names(31);
  names[0] = "Thirty characters of one name";
  // The full stop brings 29 characters to the 30 the test's name speaks of.
  names[0] += '.';
  ASSERT_EQ(names[0].size(), 30u);
  tsc::test::FixtureStore f(menu_source(names));
  ViewerRun r(f.store(), {ordinary(kKeyEnter)});
  r.start();
  const std::string cut = "Thirty characters of o";
  // The cut is made in the store and not just in the drawing, so whatever asks for a name after
  // the menu gets the short one.
  EXPECT_EQ(f.store().name_width(), 22);
  EXPECT_EQ(f.store().section_name(1), cut);
  // A name below the new width is padded up to it: 9 characters and 13 blanks.
  EXPECT_EQ(f.store().section_name(2), "Section 2" + std::string(13, ' '));
  // On the menu: column 1 from 17 - 22 div 2 = 6, first row 13 - 11 div 2 + 1.
  EXPECT_EQ(row_text(r.platform.shown.at(0), 9, 6, 27), cut);
  // And on the title line afterwards: "§-" and 22 characters centred in 23..64.
  EXPECT_EQ(row_text(r.screen.grid, 1, 32, 55), "\x15-" + cut);
  // The title is 24 characters in a field of 42, which leaves 9 blanks on each side. The cells
  // next to it show that nothing of the longer name is left.
  EXPECT_EQ(r.screen.grid.at(31, 1).ch, ' ');
  EXPECT_EQ(r.screen.grid.at(56, 1).ch, ' ');
}

// Which entry is selected after the keys, read from the screen's bar as well
// as from the context.
struct SelectionCase {
  // How many names the manual has. check_selection does not read it, so the source passed along
  // must agree with it.
  int n;
  // The keys before the closing Enter, which check_selection adds itself.
  std::vector<Key> keys;
  // The expected entry, counted from 1.
  int selected;
};

// Runs the menu with the case's keys and Enter, then checks the outcome twice: in the context and
// by the bar on the last screen shown.
void check_selection(const std::string& source, const SelectionCase& c) {
  tsc::test::FixtureStore f(source);
  ViewerRun r(f.store(), c.keys + std::vector<Key>{ordinary(kKeyEnter)});
  r.start();
  EXPECT_EQ(r.v.menu_selection, c.selected);
  // No key may be left over: had the menu closed early, the rest of the script would still be
  // waiting.
  EXPECT_EQ(r.platform.keys_left(), 0u);
  // The last screen the menu showed has the bar on that entry alone.
  const CellGrid& g = r.platform.shown.back();
  // Counts bars, not cells: a cell counts only if its left neighbour lacks the bar's attribute, so
  // a bar 10 cells wide adds 1.
  int barred = 0;
  for (int row = 2; row <= 23; ++row) {
    // Starting at column 2 keeps the look at col - 1 inside the grid.
    for (int col = 2; col <= 79; ++col) {
      if (g.at(col, row).attr == 0x30 && g.at(col - 1, row).attr != 0x30) ++barred;
    }
  }
  EXPECT_EQ(barred, 1);
}

TEST(MenuKeys, ArrowsHomeAndEnd) {
  // Up from 1 wraps to the last entry and Down from the last to 1. 31 names stand in columns of
  // 11, 10 and 10: ten Downs reach 11, and as the second column has no eleventh row, Right goes on
  // to 22. Eleven Downs reach 12, whose left neighbour is 1; from 22, Right wraps to 1. 17 names
  // stand in 9 and 8, so two Rights go 1, 10, 1.
  const SelectionCase cases[] = {
      {5, {extended(kScanUp)}, 5},
      {5, {extended(kScanEnd), extended(kScanDown)}, 1},
      {5, {extended(kScanDown), extended(kScanDown)}, 3},
      {5, {extended(kScanDown), extended(kScanDown), extended(kScanHome)}, 1},
      {5, {extended(kScanEnd), extended(kScanUp)}, 4},
      {5, {extended(kScanRight), extended(kScanLeft)}, 1},
      {31, repeated(extended(kScanDown), 10) + std::vector<Key>{extended(kScanRight)}, 22},
      {31, {extended(kScanLeft)}, 22},
      {31, repeated(extended(kScanDown), 11) + std::vector<Key>{extended(kScanLeft)}, 1},
      {31, repeated(extended(kScanDown), 21) + std::vector<Key>{extended(kScanRight)}, 1},
      {17, {extended(kScanRight), extended(kScanRight)}, 1},
  };
  for (const SelectionCase& c : cases) {
    // All cases fail at the same lines in check_selection, so the trace is what tells them apart.
    SCOPED_TRACE("n " + std::to_string(c.n) + ", expected " + std::to_string(c.selected));
    check_selection(menu_source(numbered_names(c.n)), c);
  }
}

TEST(MenuKeys, TypedLettersSelectTheLongestMatchingStart) {
  // Three names share the start "In", so the letters after it have to decide; the order here gives
  // the entry numbers expected below.
  const std::vector<std::string> names = {"Introduction", "Installation", "Index",
                                          "2nd part",     "A to Z",       "Setup"};
  // A letter that fits no name leaves the selection where the earlier ones put it: "inx" stays on
  // 1, as "in" did. After "ins" and Backspace the text is "in" again, yet entry 2 stays selected.
  // Cases that begin with End start from 6, so an unwanted jump would show; the extended 'i',
  // taken as a letter, would select 1.
  const SelectionCase cases[] = {
      {6, typed("in"), 1},
      {6, typed("ins"), 2},
      {6, typed("INS"), 2},
      {6, typed("inx"), 1},
      {6, typed("ind"), 3},
      {6, typed("ins") + std::vector<Key>{ordinary(kKeyBackspace)}, 2},
      {6, {extended(kScanEnd), ordinary('z')}, 6},
      {6, typed("2"), 4},
      {6, typed("a t"), 5},
      {6, typed("se"), 6},
      // Not letters, digits or blanks: nothing is typed.
      {6, {extended(kScanEnd), ordinary('.'), ordinary('-'), extended('i')}, 6},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE("expected " + std::to_string(c.selected));
    check_selection(menu_source(names), c);
  }
}

TEST(MenuKeys, TypedTextEchoesAndStopsAtTwentyCharacters) {
  // The two names differ only in their 21st character, so the last letter typed would select entry
  // 2 if it were accepted.
  const std::string twenty(20, 'a');
  tsc::test::FixtureStore f(menu_source({twenty + "b", twenty + "c"}));
  ViewerRun r(f.store(), typed(twenty + "c") + std::vector<Key>{ordinary(kKeyEnter)});
  r.start();
  // The 21st character is not taken, so entry 2 is never chosen.
  EXPECT_EQ(r.v.menu_selection, 1);
  const CellGrid& g = r.platform.shown.back();
  // The text fills columns 50 to 69; the blank in column 70 is where the cursor stays.
  EXPECT_EQ(row_text(g, 24, 50, 70), twenty + " ");
  EXPECT_EQ(g.cursor_col, 70);
}

TEST(MenuKeys, BackspaceRubsOutTheLastTypedCharacter) {
  tsc::test::FixtureStore f(menu_source({"Alpha", "Beta"}));
  ViewerRun r(
      f.store(),
      typed("be") + std::vector<Key>{ordinary(kKeyBackspace), ordinary(kKeyBackspace),
                                     ordinary(kKeyBackspace), typed("a")[0], ordinary(kKeyEnter)});
  r.start();
  const std::vector<CellGrid>& shown = r.platform.shown;
  // Seven keys give seven waits. shown[0] comes before "b", shown[3] follows the first Backspace,
  // shown[5] the third, which has nothing left to rub out, and shown[6] the "a".
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(row_text(shown[3], 24, 50, 52), "b  ");
  EXPECT_EQ(shown[3].cursor_col, 51);
  EXPECT_EQ(row_text(shown[5], 24, 50, 52), "   ");
  EXPECT_EQ(shown[5].cursor_col, 50);
  // A Backspace with nothing typed leaves the hint alone.
  EXPECT_EQ(row_text(shown[5], 24, 18, 49), "Use arrow keys or type letters: ");
  // Backspace never moved the selection off Beta; "a" then chose Alpha.
  EXPECT_EQ(row_attrs(shown[5], 13, 39, 43), attr_run(0x30, 5));
  EXPECT_EQ(r.v.menu_selection, 1);
}

TEST(MenuOpening, EnterJumpsToTheSectionEscLeavesTheView) {
  tsc::test::FixtureStore f = tsc::test::FixtureStore::from_file("sections.txt");
  {
    ViewerRun r(f.store(), {extended(kScanDown), ordinary(kKeyEnter)});
    r.start_screen();
    r.v.top_line = 5;
    open_section_menu(r.v);
    EXPECT_EQ(r.v.menu_selection, 2);
    EXPECT_EQ(r.v.top_line, 7);
    EXPECT_EQ(row_text(r.screen.grid, 25, 8, 12), "    7");
    EXPECT_FALSE(r.screen.grid.cursor_shape.visible());
    // The pager screen is back whole.
    ScreenState fresh = r.screen;
    // The copy holds what the menu left behind. Repainting the real screen and comparing shows up
    // any cell of the menu that was not restored.
    redraw_pager_screen(r.v);
    EXPECT_EQ(fresh.grid.cells, r.screen.grid.cells);
    EXPECT_EQ(row_text(r.screen.grid, 2, 3, 26), "Installation starts here");
  }
  {
    ViewerRun r(f.store(), {extended(kScanDown), extended(kScanDown), ordinary(kKeyEsc)});
    r.start_screen();
    r.v.top_line = 5;
    // With three entries, two Downs from 2 go to 3 and then wrap to 1.
    r.v.menu_selection = 2;
    const bool chosen = open_section_menu(r.v);
    // The menu opened on the entry chosen last and keeps the new one.
    EXPECT_EQ(r.v.menu_selection, 1);
    EXPECT_EQ(r.v.top_line, 5);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(row_text(r.screen.grid, 25, 8, 12), "    5");
    // The first frame of the menu already has the bar on row 13, the row of entry 2.
    EXPECT_EQ(row_attrs(r.platform.shown[0], 13, 35, 46), attr_run(0x30, 12));
  }
}

TEST(MenuOpening, ColourSets) {
  struct Case {
    int menu_colour;
    bool colour;
    std::uint8_t menu;
    std::uint8_t selection;
    // The store's menu colour afterwards: on a colour display 0 and 7 are replaced by 1, while on
    // a monochrome one 7 is kept.
    int stored_after;
  };
  const Case cases[] = {
      {1, true, 0x1F, 0x30, 1},  {2, true, 0x07, 0x30, 2}, {3, true, 0x4F, 0x70, 3},
      {0, true, 0x1F, 0x30, 1},  {7, true, 0x1F, 0x30, 1}, {2, false, 0x0F, 0x70, 2},
      {7, false, 0x0F, 0x70, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("menu colour " + std::to_string(c.menu_colour));
    tsc::test::FixtureStore f(menu_source({"One", "Two"}));
    f.store().set_menu_colour(c.menu_colour);
    ViewerRun r(f.store(), {ordinary(kKeyEsc)}, c.colour);
    r.start();
    const CellGrid& g = r.platform.shown.at(0);
    EXPECT_EQ(g.at(1, 1).attr, c.menu);
    EXPECT_EQ(g.at(40, 5).attr, c.menu);
    EXPECT_EQ(row_attrs(g, 12, 40, 42), attr_run(c.selection, 3));
    EXPECT_EQ(row_attrs(g, 13, 40, 42), attr_run(c.menu, 3));
    EXPECT_EQ(f.store().menu_colour(), c.stored_after);
    // Esc has closed the menu by now, but its attribute is still the current one.
    EXPECT_EQ(r.screen.current_attr, c.menu);
  }
}

TEST(MenuOpening, OnlyManualsWithTwoOrMoreNamesOpenInTheMenu) {
  tsc::test::FixtureStore two(menu_source({"One", "Two"}));
  ViewerRun with_menu(two.store(), {ordinary(kKeyEnter)});
  with_menu.start();
  EXPECT_EQ(row_text(with_menu.platform.shown.at(0), 24, 18, 49),
            "Use arrow keys or type letters: ");

  tsc::test::FixtureStore one(menu_source({"Only"}));
  // The empty script is enough because start() does not wait for a key when there is no menu to
  // show.
  ViewerRun without(one.store(), {});
  without.start();
  EXPECT_TRUE(without.platform.shown.empty());
  EXPECT_EQ(row_text(without.screen.grid, 2, 1, 19), "First line of Only.");
  EXPECT_EQ(row_text(without.screen.grid, 25, 1, 12), " Line:     1");
}

}  // namespace
}  // namespace tsc::viewer
