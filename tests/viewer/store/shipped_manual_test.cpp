// The manual compiled into tsc-doc: its settings and the shape its reader and
// the viewer rely on (no sections, plain text only, an end mark at line 117).

#include <gtest/gtest.h>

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
  EXPECT_EQ(s.line_count(), 128);
  EXPECT_EQ(s.title(), "");
  EXPECT_EQ(s.left_margin(), 0);
  EXPECT_EQ(s.colour_scheme(), 13);
  EXPECT_FALSE(s.fragments_on());
  EXPECT_EQ(s.output_permission(), 3);
  EXPECT_EQ(s.info_count(), 9);
  EXPECT_EQ(s.menu_count(), 0);
  EXPECT_EQ(s.section_count(), 0);
  EXPECT_EQ(s.header_bytes()[0], 1);
}

TEST(ShippedManual, EndMarkThenEmptyLines) {
  ManualStore s = ManualStore::built_in();
  std::string_view end_mark = s.line_bytes(117);
  EXPECT_TRUE(end_mark.starts_with('\t')) << end_mark;
  EXPECT_EQ(end_mark.substr(end_mark.find_first_not_of('\t')), "- EOF -");
  for (std::uint16_t n = 118; n <= 128; ++n) EXPECT_EQ(s.line_bytes(n), "") << "line " << n;
  for (std::uint16_t n = 1; n < 117; ++n) {
    EXPECT_EQ(s.line_bytes(n).find("- EOF -"), std::string_view::npos) << "line " << n;
  }
}

TEST(ShippedManual, PlainTextThatFitsTheScreen) {
  ManualStore s = ManualStore::built_in();
  for (std::uint16_t n = 1; n <= s.line_count(); ++n) {
    std::string_view line = s.line_bytes(n);
    for (char c : line) {
      auto b = static_cast<unsigned char>(c);
      EXPECT_LT(b, 127) << "line " << n;
      EXPECT_FALSE(is_markup_code(b)) << "line " << n;
      EXPECT_NE(b, '~') << "line " << n;
    }
    EXPECT_LE(columns_of(s, line), 80) << "line " << n << ": " << line;
  }
  for (int i = 1; i <= s.info_count(); ++i) EXPECT_LE(s.info_line(i).size(), 58u);
}

TEST(ShippedManual, BannerAroundTheTitle) {
  ManualStore s = ManualStore::built_in();
  for (std::uint16_t n : {1, 2, 3, 4, 6, 7, 8, 9}) {
    std::string_view line = s.line_bytes(n);
    EXPECT_EQ(line.find_first_not_of('*'), std::string_view::npos) << "line " << n;
    EXPECT_GE(line.size(), 74u) << "line " << n;
    EXPECT_LE(line.size(), 77u) << "line " << n;
  }
  std::string_view title = s.line_bytes(5);
  ASSERT_GE(title.size(), 4u);
  EXPECT_EQ(title.front(), '*');
  EXPECT_EQ(title.back(), '*');
  std::string_view inner = title.substr(1, title.size() - 2);
  std::size_t from = inner.find_first_not_of('\t');
  std::size_t to = inner.find_last_not_of('\t');
  EXPECT_GT(from, 0u);
  EXPECT_LT(to, inner.size() - 1);
  EXPECT_EQ(inner.substr(from, to - from + 1), "Wc4.x LAST TALLYSCROLL v2.0");
}

// The headings and the two sample-file rules, in the order the reader meets them.
TEST(ShippedManual, PartsInOrder) {
  ManualStore s = ManualStore::built_in();
  auto first_line_with = [&](std::string_view text, std::uint16_t from) -> std::uint16_t {
    for (std::uint16_t n = from; n <= s.line_count(); ++n) {
      if (s.line_bytes(n).find(text) != std::string_view::npos) return n;
    }
    return 0;
  };
  std::uint16_t disclaimer = first_line_with("Disclaimer", 1);
  ASSERT_GT(disclaimer, 9);
  EXPECT_EQ(s.line_bytes(disclaimer + 1), std::string(10, '-'));

  std::uint16_t what_is = first_line_with("What is Wc4.x LAST TALLYSCROLL v2.0", disclaimer);
  ASSERT_GT(what_is, disclaimer);
  EXPECT_EQ(s.line_bytes(what_is - 1), std::string(35, '*'));
  EXPECT_EQ(s.line_bytes(what_is + 1), std::string(35, '*'));

  std::uint16_t installation = first_line_with("Installation", what_is);
  ASSERT_GT(installation, what_is);
  EXPECT_EQ(s.line_bytes(installation), "Installation");
  EXPECT_EQ(s.line_bytes(installation - 1), std::string(12, '*'));
  EXPECT_EQ(s.line_bytes(installation + 1), std::string(12, '*'));

  std::uint16_t cfg_rule = first_line_with("- BBSTSC.CFG -", installation);
  ASSERT_GT(cfg_rule, installation);
  EXPECT_EQ(s.line_bytes(cfg_rule + 1), "OFF");
  EXPECT_EQ(s.line_bytes(cfg_rule + 2), " 0");

  std::uint16_t bat_rule = first_line_with("- SAMPLE POSTCALL.BAT -", cfg_rule);
  ASSERT_GT(bat_rule, cfg_rule);
  EXPECT_TRUE(s.line_bytes(bat_rule + 1).starts_with("CD "));
  EXPECT_TRUE(s.line_bytes(bat_rule + 2).starts_with("copy "));
  EXPECT_EQ(s.line_bytes(bat_rule + 3), "BBSTSC2.EXE");
  EXPECT_TRUE(s.line_bytes(bat_rule + 4).starts_with("copy CALLERS.BBS "));
  EXPECT_TRUE(s.line_bytes(bat_rule + 5).starts_with("CD "));
  EXPECT_LT(bat_rule, 117);
}

}  // namespace
}  // namespace tsc::viewer
