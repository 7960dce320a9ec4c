// Which lines belong to the section of a line (printing and local search),
// which name the status line shows, and the names made equally wide.

#include <gtest/gtest.h>

#include "viewer/fixtures/fixture_store.h"

namespace tsc::viewer {
namespace {

using tsc::test::FixtureStore;

struct RangeCase {
  std::uint16_t line;
  std::uint16_t first, last;
  int name_index;
};

// sections.txt: a preamble of lines 1..2, then sections at 3, 7 and 12 of 15.
TEST(SectionRange, EachLineBelongsToItsSection) {
  FixtureStore f = FixtureStore::from_file("sections.txt");
  const ManualStore& s = f.store();
  ASSERT_EQ(s.line_count(), 15);
  ASSERT_EQ(s.section_count(), 3);
  const RangeCase cases[] = {
      {1, 3, 6, 1},  // the preamble goes with section 1
      {2, 3, 6, 1},    {3, 3, 6, 1},    {6, 3, 6, 1},    {7, 7, 11, 2}, {11, 7, 11, 2},
      {12, 12, 15, 3}, {15, 12, 15, 3}, {16, 12, 15, 3},  // past the end: the last section
  };
  for (const RangeCase& c : cases) {
    LineRange r = s.section_range(c.line);
    EXPECT_EQ(r.first, c.first) << "line " << c.line;
    EXPECT_EQ(r.last, c.last) << "line " << c.line;
    EXPECT_EQ(s.section_index_of_line(c.line), c.name_index) << "line " << c.line;
  }
}

TEST(SectionRange, WithoutSectionsEveryLineHasTheWholeManual) {
  FixtureStore f("a\nb\nc\n");
  for (std::uint16_t line : {1, 2, 3, 4}) {
    LineRange r = f.store().section_range(line);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.last, 3);
  }
}

TEST(SectionRange, OneSectionRunsToTheEnd) {
  FixtureStore f("preamble\n#section Only\na\nb\n");
  for (std::uint16_t line : {1, 2, 3}) {
    LineRange r = f.store().section_range(line);
    EXPECT_EQ(r.first, 2) << "line " << line;
    EXPECT_EQ(r.last, 3) << "line " << line;
    EXPECT_EQ(f.store().section_index_of_line(line), 1);
  }
}

// Unnamed starts split the manual for printing and search, while the status
// line keeps showing the last name.
TEST(SectionRange, NamesCoverOnlyTheNamedSections) {
  FixtureStore f("#section One\na\n#section Two\nb\n#start\nc\nd\n");
  EXPECT_EQ(f.store().menu_count(), 2);
  EXPECT_EQ(f.store().section_count(), 3);
  LineRange r = f.store().section_range(4);
  EXPECT_EQ(r.first, 3);
  EXPECT_EQ(r.last, 4);
  EXPECT_EQ(f.store().section_index_of_line(4), 2);
  EXPECT_EQ(f.store().section_range(2).last, 2);
}

TEST(PrepareSectionNames, TrimsThenPadsToTheWidest) {
  FixtureStore f("#section Intro  \nx\n#section Installation\ny\n#section    \nz\n");
  ManualStore& s = f.store();
  ASSERT_EQ(s.section_name(1), "Intro  ");
  s.prepare_section_names();
  EXPECT_EQ(s.name_width(), 12);
  EXPECT_EQ(s.section_name(1), "Intro       ");
  EXPECT_EQ(s.section_name(2), "Installation");
  EXPECT_EQ(s.section_name(3), std::string(12, ' '));  // blanks only: emptied, then padded
}

TEST(PrepareSectionNames, NoNamesGiveWidthZero) {
  FixtureStore f("x\n");
  f.store().prepare_section_names();
  EXPECT_EQ(f.store().name_width(), 0);
}

// The viewer changes a few header fields while it runs; the built-in images
// themselves are never written.
TEST(HeaderChanges, StayInTheStoresOwnCopy) {
  FixtureStore f = FixtureStore::from_file("sections.txt");
  ManualStore& s = f.store();
  s.set_section_name(1, "Shortened");
  s.set_colour_scheme(9);
  s.set_menu_colour(1);
  EXPECT_EQ(s.section_name(1), "Shortened");
  EXPECT_EQ(s.colour_scheme(), 9);
  EXPECT_EQ(s.menu_colour(), 1);

  ManualStore fresh(f.images().text_area, f.images().header);
  EXPECT_EQ(fresh.section_name(1), "Introduction");
  EXPECT_EQ(fresh.colour_scheme(), 5);
  EXPECT_EQ(fresh.menu_colour(), 2);
}

TEST(HeaderChanges, LongNameIsCutToItsCapacity) {
  FixtureStore f("#section A\nx\n");
  f.store().set_section_name(1, std::string(50, 'n'));
  EXPECT_EQ(f.store().section_name(1), std::string(40, 'n'));
  EXPECT_EQ(f.store().section_name(2), std::string(40, 'I'));  // an unused slot: 0x49 bytes
}

}  // namespace
}  // namespace tsc::viewer
