// The manual compiled into tsc-doc: its settings and the shape its reader and
// the viewer rely on (named sections that each begin with their name, plain
// text that fits the screen beside the margin, an end mark on the last line).

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "viewer/store/manual_store.h"

namespace tsc::viewer {
namespace {

int columns_of(const ManualStore& s, std::string_view line) {
  int w = 0;
  for (char c : line) w += s.item_width(static_cast<unsigned char>(c));
  return w;
}

TEST(ShippedManual, Settings) {
  ManualStore s = ManualStore::built_in();
  EXPECT_EQ(s.title(), "Callers list manual");
  EXPECT_EQ(s.left_margin(), 2);
  // White on blue, yellow for emphasis, the status lines black on grey.
  EXPECT_EQ(s.colour_scheme(), 11);
  EXPECT_EQ(s.menu_colour(), 1);
  EXPECT_FALSE(s.fragments_on());
  EXPECT_EQ(s.output_permission(), 3);
  EXPECT_EQ(s.heading_count(), 2);
  EXPECT_EQ(s.header_bytes()[0], 1);
  // Every section is named, so the menu and the section ranges agree.
  EXPECT_GE(s.menu_count(), 2);
  EXPECT_EQ(s.section_count(), s.menu_count());
  EXPECT_EQ(s.section_start(1), 1);
}

// The menu puts a section's first line on the first text row: that line is
// the section's name, underlined with "=" to its length.
TEST(ShippedManual, EachSectionBeginsWithItsName) {
  ManualStore s = ManualStore::built_in();
  std::set<std::string> names;
  for (int i = 1; i <= s.menu_count(); ++i) {
    const std::string name(s.section_name(i));
    const std::uint16_t start = s.section_start(i);
    EXPECT_TRUE(names.insert(name).second) << "named twice: " << name;
    EXPECT_EQ(s.line_bytes(start), name) << "section " << i;
    EXPECT_EQ(s.line_bytes(start + 1), std::string(name.size(), '=')) << "section " << i;
    if (i > 1) {
      EXPECT_GT(start, s.section_start(i - 1));
    }
  }
}

TEST(ShippedManual, EndMarkOnTheLastLine) {
  ManualStore s = ManualStore::built_in();
  const std::uint16_t n = s.line_count();
  std::string_view end_mark = s.line_bytes(n);
  EXPECT_TRUE(end_mark.starts_with('\t')) << end_mark;
  EXPECT_EQ(end_mark.substr(end_mark.find_first_not_of('\t')), "- EOF -");
  for (std::uint16_t k = 1; k < n; ++k) {
    EXPECT_EQ(s.line_bytes(k).find("- EOF -"), std::string_view::npos) << "line " << k;
  }
}

TEST(ShippedManual, PlainTextThatFitsTheScreenBesideTheMargin) {
  ManualStore s = ManualStore::built_in();
  for (std::uint16_t n = 1; n <= s.line_count(); ++n) {
    std::string_view line = s.line_bytes(n);
    for (char c : line) {
      auto b = static_cast<unsigned char>(c);
      EXPECT_LT(b, 127) << "line " << n;
      EXPECT_FALSE(is_markup_code(b)) << "line " << n;
      EXPECT_NE(b, '~') << "line " << n;
    }
    EXPECT_LE(columns_of(s, line), 80 - s.left_margin()) << "line " << n << ": " << line;
  }
  for (int i = 1; i <= s.info_count(); ++i) EXPECT_LE(s.info_line(i).size(), 58u);
}

// The information box names every program the package ships, in lines of one
// width, so that the box, which centres each line, shows them one under the
// other.
TEST(ShippedManual, InformationBoxNamesEveryProgram) {
  ManualStore s = ManualStore::built_in();
  ASSERT_GE(s.info_count(), 1);
  for (int i = 1; i <= s.info_count(); ++i) {
    EXPECT_EQ(s.info_line(i).size(), s.info_line(1).size()) << "information line " << i;
  }
  for (const std::string program : {"bbstsc2", "tsc-cfg", "tsc-doc", "tsc-show", "tsc-post"}) {
    bool named = false;
    for (int i = 1; i <= s.info_count(); ++i) {
      if (s.info_line(i).starts_with(program + " ")) named = true;
    }
    EXPECT_TRUE(named) << program;
  }
}

}  // namespace
}  // namespace tsc::viewer
