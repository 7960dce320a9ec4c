// The pager's keys on the in-memory screen: paging and scrolling through the
// plain manual of 128 lines and a short one, shifting sideways, the colour key, the keys
// that hand over to other parts, Q and the quit question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/fixtures/fixture_store.h"
#include "viewer/pager.h"
#include "viewer/pager_test_run.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/text_rows.h"
#include "viewer/support/screen_test.h"

namespace tsc::viewer {
namespace {

using test::ViewerRun;
using tsc::test::FixtureStore;

// run_key_loop returns only when the reader quits, so a script needs a closing q; the screen shown
// before it is the result of the last real key.
std::vector<Key> with_quit(std::vector<Key> keys) {
  keys.push_back(ordinary('q'));
  return keys;
}

// The line number has a field of five columns on the status line.
std::string number_shown(const CellGrid& g) {
  return row_text(g, 25, 8, 12);
}

// Pads to the same five columns: 23 becomes three blanks and "23". Line numbers are 16-bit, so
// they never need more than five digits.
std::string right_aligned(int n) {
  std::string text = std::to_string(n);
  return std::string(5 - text.size(), ' ') + text;
}

// The text area as a full repaint at top_line would draw it.
bool text_area_shows(const ViewerRun& r, const CellGrid& g, int top_line) {
  // Repaints a copy, so the run's own screen is not touched. The copy uses the sideways offset the
  // run has now, so g must have been drawn at that same offset.
  ScreenState fresh = r.screen;
  redraw_text_area(fresh, r.v.store, top_line, r.v.h_offset);
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    for (int col = 1; col <= CellGrid::kCols; ++col) {
      // Whole cells are compared, attributes as well as characters; rows 1 and 25 are left out
      // because they are not text.
      if (!(fresh.grid.at(col, row) == g.at(col, row))) return false;
    }
  }
  return true;
}

// Keys from a starting line, with the line at the top after each of them.
struct MoveCase {
  std::string name;
  int start;
  std::vector<Key> keys;
  // One expected top line for each key, in the same order; the q added later has none.
  std::vector<int> tops;
};

// Plays one case through the key loop and checks the number and the text after each key, not just
// at the end, so a wrong step cannot be hidden by a later one.
void check_moves(ManualStore& store, const MoveCase& c) {
  SCOPED_TRACE(c.name);
  ViewerRun r(store, with_quit(c.keys));
  r.start();
  // The start line is set by hand after start(), so the text area has to be redrawn to match
  // before the loop scrolls it. The status line still shows the old number, but shown[0] is not
  // compared.
  r.v.top_line = static_cast<std::uint16_t>(c.start);
  redraw_text_area(r.screen, store, c.start);
  run_key_loop(r.v);
  // One screen before the first key and one after each key of the case. An early or late quit
  // changes the count, and the loop below could then index past the end.
  ASSERT_EQ(r.platform.shown.size(), c.keys.size() + 1);
  for (std::size_t i = 0; i < c.tops.size(); ++i) {
    // What the reader saw when the pager waited for the next key.
    const CellGrid& after = r.platform.shown[i + 1];
    EXPECT_EQ(number_shown(after), right_aligned(c.tops[i])) << "after key " << i + 1;
    EXPECT_TRUE(text_area_shows(r, after, c.tops[i])) << "after key " << i + 1;
  }
}

TEST(PagerKeys, PagingThroughAManualOf128Lines) {
  FixtureStore plain = FixtureStore::from_file("unsectioned.txt");
  ManualStore& store = plain.store();
  ASSERT_EQ(store.line_count(), 128);
  const Key pg_dn = extended(kScanPgDn);
  const Key pg_up = extended(kScanPgUp);
  const Key down = extended(kScanDown);
  const Key up = extended(kScanUp);
  const MoveCase cases[] = {
      {"PgDn to 111, then no further",
       1,
       {pg_dn, pg_dn, pg_dn, pg_dn, pg_dn, pg_dn},
       {23, 45, 67, 89, 111, 111}},
      {"End shows the last 23 lines", 1, {extended(kScanEnd)}, {106}},
      {"Ctrl+PgDn as End", 40, {extended(kScanCtrlPgDn)}, {106}},
      {"Down stops with the last line in view",
       104,
       {down, down, down, ordinary(' ')},
       {105, 106, 106, 106}},
      {"Up and Space scroll a line", 50, {up, up, ordinary(' '), down}, {49, 48, 49, 50}},
      {"Up at the top", 1, {up}, {1}},
      {"PgUp from 22", 22, {pg_up}, {1}},
      {"PgUp from 23", 23, {pg_up}, {1}},
      {"PgUp from 24", 24, {pg_up, pg_up}, {2, 1}},
      {"PgUp at the top", 1, {pg_up}, {1}},
      {"Home and Ctrl+PgUp", 80, {extended(kScanHome), pg_dn, extended(kScanCtrlPgUp)}, {1, 23, 1}},
      {"Alt+F1 acts as Up, Ctrl+F10 as Home", 60, {extended(0x68), extended(0x67)}, {59, 1}},
      {"Alt+F10 acts as PgDn", 1, {extended(0x71)}, {23}},
      {"Keys without a meaning",
       30,
       {extended(0x3B), ordinary('z'), ordinary(kKeyEnter)},
       {30, 30, 30}},
  };
  for (const MoveCase& c : cases) check_moves(store, c);
}

TEST(PagerKeys, RowsBelowTheLastLineAreBlank) {
  FixtureStore plain = FixtureStore::from_file("unsectioned.txt");
  ManualStore& store = plain.store();
  ViewerRun r(store, with_quit({extended(kScanPgDn), extended(kScanPgDn), extended(kScanPgDn),
                                extended(kScanPgDn), extended(kScanPgDn)}));
  r.start();
  run_key_loop(r.v);
  // The fifth PgDn goes from 89 to 111, beyond the 106 that End would give, which is what leaves
  // rows empty.
  EXPECT_EQ(r.v.top_line, 111);
  const CellGrid& g = r.screen.grid;
  // Row 19 shows line 128, the manual's last; rows 20..24 would be 129..133.
  for (int row = 20; row <= 24; ++row) {
    EXPECT_EQ(row_text(g, row), std::string(80, ' ')) << row;
    // The blanks must have the normal attribute, so that no colour remains from the text that
    // stood there.
    EXPECT_EQ(row_attrs(g, row, 1, 80), attr_run(r.screen.normal_attr, 80)) << row;
  }
}

TEST(PagerKeys, AManualThatFitsTheScreenDoesNotMove) {
  FixtureStore f("#blank 22\nThe last line.\n");
  // 23 lines fill rows 2 to 24 exactly, the largest manual that needs no scrolling.
  ASSERT_EQ(f.store().line_count(), 23);
  const MoveCase c{"N = 23",
                   1,
                   {extended(kScanEnd), extended(kScanPgDn), extended(kScanDown), ordinary(' '),
                    extended(kScanCtrlPgDn)},
                   {1, 1, 1, 1, 1}};
  check_moves(f.store(), c);

  FixtureStore shorter("one\ntwo\nthree\n");
  ViewerRun r(shorter.store(), with_quit({extended(kScanEnd), extended(kScanPgDn)}));
  r.start();
  run_key_loop(r.v);
  EXPECT_EQ(r.v.top_line, 1);
  // The three lines take rows 2 to 4, so blanks begin at row 5.
  for (int row = 5; row <= 24; ++row) EXPECT_EQ(row_text(r.screen.grid, row), std::string(80, ' '));
}

TEST(PagerKeys, HomeAtTheTopRedrawsTheText) {
  FixtureStore plain = FixtureStore::from_file("unsectioned.txt");
  ManualStore& store = plain.store();
  ViewerRun r(store, with_quit({extended(kScanHome)}));
  r.start();
  const CellGrid clean = r.screen.grid;
  // Damages the text after the clean copy is taken. Home does not change the top line here, so
  // only a real repaint can remove it.
  write_at(r.screen, 1, 10, 0x4F, "scribbled over");
  run_key_loop(r.v);
  EXPECT_EQ(r.screen.grid.cells, clean.cells);
}

TEST(PagerKeys, ShiftingSideways) {
  struct Case {
    // The sideways offset before the key is pressed.
    int start;
    Key key;
    int h_offset;
  };
  const Key right = extended(kScanRight);
  const Key left = extended(kScanLeft);
  const Key tab = ordinary(kKeyTab);
  const Key shift_tab = extended(kScanShiftTab);
  // Right and Tab act only below 186, so Tab from 185 still reaches 193 while from 186 nothing
  // moves. Shift+Tab needs a full 8 columns to go back: 7 stays 7 and is not taken down to 0.
  const Case cases[] = {
      {0, right, 1},     {185, right, 186},     {186, right, 186}, {193, right, 193},
      {0, tab, 8},       {185, tab, 193},       {186, tab, 186},   {0, left, 0},
      {1, left, 0},      {193, left, 192},      {1, shift_tab, 1}, {7, shift_tab, 7},
      {8, shift_tab, 0}, {193, shift_tab, 185},
  };
  FixtureStore f("#margin 4\n" + std::string(200, 'x') + "ABCDEFGHIJ\n");
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.start) + ", key " + std::to_string(c.key.code));
    ViewerRun r(f.store(), with_quit({c.key}));
    r.start();
    r.v.h_offset = static_cast<std::uint8_t>(c.start);
    // The screen must match the offset set by hand, since a key that does nothing leaves the old
    // picture standing.
    redraw_text_area(r.screen, f.store(), 1, r.v.h_offset);
    run_key_loop(r.v);
    EXPECT_EQ(r.v.h_offset, c.h_offset);
    // Proves the picture followed the offset, not just the variable.
    EXPECT_TRUE(text_area_shows(r, r.screen.grid, 1));
  }
  // At 193 the line's last character, which follows 4 + 209 columns, is in column 21.
  ViewerRun r(f.store(), with_quit({}));
  r.start();
  r.v.h_offset = 193;
  redraw_text_area(r.screen, f.store(), 1, r.v.h_offset);
  EXPECT_EQ(row_text(r.screen.grid, 2, 12, 22), "ABCDEFGHIJ ");
}

TEST(PagerKeys, AltCStepsTheStoresSchemeOnColourDisplays) {
  struct Case {
    int store_scheme;
    // What start() is given as the program's arguments.
    std::vector<std::string> arguments;
    bool colour;
    int next_scheme;
    std::uint8_t normal;
    std::uint8_t status;
    std::uint8_t prompt;
  };
  // Scheme 18 is the last and steps to 0. In the second case the argument says 4, but the step is
  // taken from the store's own 13 and gives 14.
  const Case cases[] = {
      {18, {}, true, 0, 0x07, 0x70, 0x1F},
      {13, {"4"}, true, 14, 0x1A, 0x90, 0x1F},
      {3, {}, true, 4, 0x07, 0x1E, 0x0F},
      {4, {}, true, 5, 0x0F, 0x4F, 0x1F},
      // Monochrome: nothing changes.
      {13, {}, false, 13, 0x07, 0x70, 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scheme " + std::to_string(c.store_scheme));
    FixtureStore f("#scheme " + std::to_string(c.store_scheme) + "\nSome text.\n");
    ViewerRun r(f.store(), with_quit({extended(kScanAltC)}), c.colour);
    r.start(c.arguments);
    run_key_loop(r.v);
    EXPECT_EQ(f.store().colour_scheme(), c.next_scheme);
    EXPECT_EQ(r.screen.normal_attr, c.normal);
    EXPECT_EQ(r.screen.status_attr, c.status);
    EXPECT_EQ(r.screen.prompt_attr, c.prompt);
    const CellGrid& g = r.screen.grid;
    // Rows 1 and 25 are the status lines; 2 and 24 are the first and last text rows. Together they
    // show that the whole screen was repainted in the new colours.
    EXPECT_EQ(row_attrs(g, 1, 1, 80), attr_run(c.status, 80));
    EXPECT_EQ(row_attrs(g, 2, 1, 80), attr_run(c.normal, 80));
    EXPECT_EQ(row_attrs(g, 24, 1, 80), attr_run(c.normal, 80));
    EXPECT_EQ(row_attrs(g, 25, 1, 80), attr_run(c.status, 80));
  }
}

TEST(PagerKeys, PrintAndFileOnlyWithPermission) {
  struct Case {
    std::string output;
    unsigned char key;
    bool acts;
  };
  const Case cases[] = {
      {"print", 'p', true}, {"print", 't', false}, {"file", 'p', false}, {"file", 't', true},
      {"both", 'P', true},  {"both", 'T', true},   {"none", 'p', false}, {"none", 't', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " " + static_cast<char>(c.key));
    FixtureStore f("#output " + c.output + "\nSome text.\n");
    // Printing without a printer says so and waits for Esc; file output first
    // asks for the scope, which Esc cancels.
    std::vector<Key> keys{ordinary(c.key)};
    // Esc is added only when something is open to receive it. At the pager itself it would bring
    // up the quit question instead.
    if (c.acts) keys.push_back(ordinary(kKeyEsc));
    ViewerRun r(f.store(), with_quit(keys));
    r.start();
    run_key_loop(r.v);
    EXPECT_EQ(r.platform.keys_left(), 0u);
    // shown[0] is the pager before the key, so shown[1] is what the key led to.
    const std::string row = row_text(r.platform.shown.at(1), 25);
    const bool asked = row.starts_with("  Printer not ready.  Press Esc.") ||
                       row.find("<W>hole manuscript") != std::string::npos;
    EXPECT_EQ(asked, c.acts) << row;
  }
}

TEST(PagerKeys, InfoBoxAndMenuKeys) {
  FixtureStore f = FixtureStore::from_file("sections.txt");
  ViewerRun r(f.store(), {ordinary(kKeyEsc), ordinary('i'), ordinary('x'), ordinary('m'),
                          extended(kScanEnd), ordinary(kKeyEnter), ordinary('q')});
  r.start();
  run_key_loop(r.v);
  const std::vector<CellGrid>& shown = r.platform.shown;
  // The seven keys pair with the waits: [0] is the opening menu, [1] the pager after Esc, [2] the
  // box, [3] the pager after x, [4] the menu again, [5] the menu after End and [6] the pager at
  // the chosen section.
  ASSERT_EQ(shown.size(), 7u);
  // The information box, then the pager screen as it was.
  EXPECT_EQ(shown[2].at(9, 6).ch, 218);
  EXPECT_EQ(shown[3].cells, shown[1].cells);
  // M opened the menu; End and Enter chose the last section.
  EXPECT_EQ(row_text(shown[4], 24, 18, 49), "Use arrow keys or type letters: ");
  EXPECT_EQ(r.v.top_line, 12);
  EXPECT_EQ(number_shown(shown[6]), "   12");

  FixtureStore one("#section Only\nSome text.\n");
  ViewerRun single(one.store(), with_quit({ordinary('m')}));
  single.start();
  run_key_loop(single.v);
  // With a single section there is nothing to choose from, so M leaves the screen as it was.
  EXPECT_EQ(single.platform.shown[1].cells, single.platform.shown[0].cells);
}

TEST(PagerKeys, FindAndRepeatKeepTheLineNumberCurrent) {
  FixtureStore f("#blank 99\nneedle\n#blank 199\nneedle\n#blank 50\n");
  std::vector<Key> keys{ordinary('r')};
  keys.push_back(ordinary('f'));
  for (const Key& k : typed("needle")) keys.push_back(k);
  keys.push_back(ordinary(kKeyEnter));
  keys.push_back(ordinary('g'));
  keys.push_back(ordinary('R'));
  ViewerRun r(f.store(), with_quit(keys));
  // The reader presses nothing while the search runs.
  r.platform.quiet_polls = 100;
  r.start();
  run_key_loop(r.v);
  const std::vector<CellGrid>& shown = r.platform.shown;
  // R with no search text yet does nothing.
  EXPECT_EQ(shown[1].cells, shown[0].cells);
  // After F: line 100 on row 12, after R line 300.
  EXPECT_EQ(number_shown(shown[shown.size() - 2]), "   90");
  EXPECT_EQ(r.v.top_line, 290);
  EXPECT_EQ(number_shown(shown.back()), "  290");
  EXPECT_FALSE(r.v.search.repeat);
}

TEST(PagerKeys, QuitsAtOnceOnQ) {
  FixtureStore plain = FixtureStore::from_file("unsectioned.txt");
  ManualStore& store = plain.store();
  for (const Key q : {ordinary('q'), ordinary('Q')}) {
    ViewerRun r(store, {extended('Q'), q});
    r.start();
    run_key_loop(r.v);
    // The extended code of Q is PgDn's, not Q.
    EXPECT_EQ(r.v.top_line, 23);
    // Two keys and two waits: q ended the loop without a question in between.
    EXPECT_EQ(r.platform.shown.size(), 2u);
  }
}

TEST(PagerKeys, TheQuitQuestion) {
  struct Case {
    // Follows the Esc that opens the question. Where the answer is no, it also holds the q that
    // ends the loop afterwards.
    std::vector<Key> answer;
    bool quits;
  };
  // In the fourth case the two extended codes and the x are passed over, although the extended
  // ones carry the same numbers as valid answers.
  const Case cases[] = {
      {{ordinary('y')}, true},
      {{ordinary('Y')}, true},
      {{ordinary(kKeyEnter)}, true},
      {{extended('Y'), extended(kKeyEnter), ordinary('x'), ordinary('y')}, true},
      {{ordinary('n'), ordinary('q')}, false},
      {{ordinary(kKeyEsc), ordinary('q')}, false},
  };
  FixtureStore plain = FixtureStore::from_file("unsectioned.txt");
  ManualStore& store = plain.store();
  for (const Case& c : cases) {
    std::vector<Key> keys{ordinary(kKeyEsc)};
    keys.insert(keys.end(), c.answer.begin(), c.answer.end());
    ViewerRun r(store, keys);
    r.start();
    const CellGrid before = r.screen.grid;
    run_key_loop(r.v);
    // A question that ended on the wrong key would leave part of the script unread.
    EXPECT_EQ(r.platform.keys_left(), 0u);
    // The pager's own wait for Esc comes first, so the question is the second screen.
    const CellGrid& asking = r.platform.shown.at(1);
    EXPECT_EQ(row_text(asking, 25, 1, 17), "  Quit? (Y/N) Y  ");
    EXPECT_EQ(row_attrs(asking, 25, 1, 17), attr_run(0x07, 17));
    // The question covers 17 columns only; the rest of the status line stays as it was.
    EXPECT_EQ(row_text(asking, 25, 18, 80), row_text(before, 25, 18, 80));
    // Column 15 is the Y offered as the default, the answer that Enter gives.
    EXPECT_EQ(asking.cursor_col, 15);
    EXPECT_EQ(asking.cursor_row, 25);
    EXPECT_TRUE(asking.cursor_shape.visible());
    // After a yes there is no later wait, so no screen to compare.
    if (c.quits) continue;
    // Going on: the status line is back and the cursor off again.
    const CellGrid& back = r.platform.shown.back();
    EXPECT_EQ(back.cells, before.cells);
    EXPECT_FALSE(back.cursor_shape.visible());
  }
}

}  // namespace
}  // namespace tsc::viewer
