// The header the builder writes, read back byte by byte at the offsets the
// viewer reads, so a field shifted by one byte shows at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/fixtures/fixture_store.h"
#include "viewer/store/header_fields.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {
namespace {

using tsc::test::FixtureStore;
namespace hl = header_layout;

constexpr int kLines = 300;

std::string numbered(const char* stem, int i) {
  return stem + std::to_string(i);
}

// Every field set, each to a value no other field holds: 56 names, 140
// starts (the last 84 unnamed), 3 headings, 10 info lines, 300 lines.
std::string full_source(std::vector<std::string>& lines) {
  std::string s = "#title The Manual Of Every Field, 30!\n";
  s += "#margin 7\n#scheme 17\n#menu-colour 2\n#output file\n#fragments on\n";
  s += "#heading First heading\n#heading Second heading\n#heading Third heading\n";
  for (int i = 1; i <= 10; ++i) s += numbered("#info Info line ", i) + "\n";
  for (int n = 1; n <= kLines; ++n) {
    // Sections start at lines 2, 4, ..., 280.
    if (n % 2 == 0 && n / 2 <= 56) s += numbered("#section Section ", n / 2) + "\n";
    if (n % 2 == 0 && n / 2 > 56 && n / 2 <= 140) s += "#start\n";
    lines.push_back(numbered("Line number ", n));
    s += lines.back() + "\n";
  }
  return s;
}

std::string string_at(const std::vector<std::uint8_t>& h, std::size_t at) {
  return std::string(h.begin() + at + 1, h.begin() + at + 1 + h[at]);
}

TEST(HeaderLayout, EveryFieldLiesAtItsOffset) {
  std::vector<std::string> lines;
  FixtureStore f(full_source(lines));
  const std::vector<std::uint8_t>& h = f.images().header;
  ASSERT_EQ(h.size(), 36946u);

  EXPECT_EQ(h[0], 1);   // format byte
  EXPECT_EQ(h[1], 7);   // left margin
  EXPECT_EQ(h[2], 17);  // colour scheme
  EXPECT_EQ(h[3], 30);  // title length
  EXPECT_EQ(string_at(h, 3), "The Manual Of Every Field, 30!");
  EXPECT_EQ(h[34], 3);  // heading count
  EXPECT_EQ(string_at(h, 35), "First heading");
  EXPECT_EQ(string_at(h, 35 + 41), "Second heading");
  EXPECT_EQ(string_at(h, 35 + 82), "Third heading");
  EXPECT_EQ(h[158], 2);   // menu colour
  EXPECT_EQ(h[159], 56);  // menu count
  EXPECT_EQ(string_at(h, 160), "Section 1");
  EXPECT_EQ(string_at(h, 160 + 55 * 41), "Section 56");

  EXPECT_EQ(read_word(h, 2456), kLines);  // first reserved word: the line count
  for (std::size_t at = 2458; at < 2470; ++at) EXPECT_EQ(h[at], 0) << "reserved byte " << at;
  EXPECT_EQ(read_word(h, 2470), kLines);
  EXPECT_EQ(read_word(h, 2472), 0);  // line 1
  std::size_t last_offset = 0;
  for (int n = 1; n < kLines; ++n) last_offset += lines[n - 1].size() + 1;
  EXPECT_EQ(read_word(h, 2472 + 2 * (kLines - 1)), last_offset);

  EXPECT_EQ(h[36072], 140);  // section count
  EXPECT_EQ(read_word(h, 36073), 2);
  EXPECT_EQ(read_word(h, 36073 + 2 * 139), 280);
  EXPECT_EQ(h[36353], 1);  // fragments on
  EXPECT_EQ(h[36354], 10);
  EXPECT_EQ(string_at(h, 36355), "Info line 1");
  EXPECT_EQ(string_at(h, 36355 + 9 * 59), "Info line 10");
  EXPECT_EQ(h[36945], 2);  // output to a file only
}

TEST(HeaderLayout, TextAreaHoldsCrEndedLinesThenBlanks) {
  std::vector<std::string> lines;
  FixtureStore f(full_source(lines));
  const std::vector<std::uint8_t>& t = f.images().text_area;
  ASSERT_EQ(t.size(), 64512u);
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r";
  EXPECT_EQ(std::string(t.begin(), t.begin() + expected.size()), expected);
  for (std::size_t at = expected.size(); at < t.size(); ++at) {
    ASSERT_EQ(t[at], ' ') << "unused text byte " << at;
  }
}

TEST(HeaderLayout, AccessorsReadTheFieldsBack) {
  std::vector<std::string> lines;
  FixtureStore f(full_source(lines));
  const ManualStore& s = f.store();
  EXPECT_EQ(s.title(), "The Manual Of Every Field, 30!");
  EXPECT_EQ(s.left_margin(), 7);
  EXPECT_EQ(s.colour_scheme(), 17);
  EXPECT_EQ(s.heading_count(), 3);
  EXPECT_EQ(s.menu_heading(3), "Third heading");
  EXPECT_EQ(s.menu_colour(), 2);
  EXPECT_EQ(s.menu_count(), 56);
  EXPECT_EQ(s.section_name(56), "Section 56");
  EXPECT_EQ(s.section_count(), 140);
  EXPECT_EQ(s.section_start(140), 280);
  EXPECT_TRUE(s.fragments_on());
  EXPECT_EQ(s.info_count(), 10);
  EXPECT_EQ(s.info_line(10), "Info line 10");
  EXPECT_EQ(s.output_permission(), 2);
  EXPECT_EQ(s.line_count(), kLines);
  EXPECT_EQ(s.line_bytes(1), lines[0]);
  EXPECT_EQ(s.line_bytes(kLines), lines[kLines - 1]);
}

// In a store with nothing in it, every byte that no field uses is 0x49, string
// capacity and the unused tables included.
TEST(HeaderLayout, UnusedHeaderCapacityHolds0x49) {
  FixtureStore f("");
  const std::vector<std::uint8_t>& h = f.images().header;
  std::vector<std::pair<std::size_t, std::uint8_t>> fields = {
      {0, 1},    {1, 0},    {2, 0},     {3, 0},     {34, 0},    {158, 1},  {159, 0},
      {2470, 0}, {2471, 0}, {36072, 0}, {36353, 0}, {36354, 0}, {36945, 3}};
  for (std::size_t at = 2456; at < 2470; ++at) fields.push_back({at, 0});
  std::vector<bool> is_field(h.size(), false);
  for (auto [at, value] : fields) {
    EXPECT_EQ(h[at], value) << "field byte " << at;
    is_field[at] = true;
  }
  for (std::size_t at = 0; at < h.size(); ++at) {
    if (is_field[at]) continue;
    ASSERT_EQ(h[at], 0x49) << "unused header byte " << at;
  }
}

TEST(HeaderLayout, ShortStringsLeaveTheirCapacity0x49) {
  FixtureStore f("#title Short\n#heading H\n#section Name\nline\n#info I\n");
  const std::vector<std::uint8_t>& h = f.images().header;
  struct Field {
    std::size_t at, length, capacity;
  };
  for (Field field : {Field{hl::kTitle, 5, 30}, Field{hl::heading_at(1), 1, 40},
                      Field{hl::section_name_at(1), 4, 40}, Field{hl::info_line_at(1), 1, 58}}) {
    EXPECT_EQ(h[field.at], field.length);
    for (std::size_t i = field.length + 1; i <= field.capacity; ++i) {
      EXPECT_EQ(h[field.at + i], 0x49) << "string at " << field.at << ", byte " << i;
    }
  }
  EXPECT_EQ(h[hl::heading_at(2)], 0x49);  // the unused heading slots, length byte included
  EXPECT_EQ(read_word(h, hl::line_offset_at(2)), 0x4949);
  EXPECT_EQ(read_word(h, hl::section_start_at(2)), 0x4949);
}

}  // namespace
}  // namespace tsc::viewer
