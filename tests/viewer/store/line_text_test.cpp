// Lines fetched as plain text and the width of each text byte: what search,
// printing and file output read, and what the screen painter measures.

#include <gtest/gtest.h>

#include <string>

#include "viewer/fixtures/fixture_store.h"
#include "viewer/store/header_fields.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {
namespace {

using tsc::test::FixtureStore;

const std::string kTab8(8, ' ');

struct FetchCase {
  const char* source_line;
  bool fragments_on;
  std::string with_codes;
  std::string without_codes;
};

// Names the case in test listings by its source line.
void PrintTo(const FetchCase& c, std::ostream* os) {
  *os << c.source_line;
}

class FetchLineText : public testing::TestWithParam<FetchCase> {};

TEST_P(FetchLineText, ExpandsTheLine) {
  const FetchCase& c = GetParam();
  std::string source = std::string(c.fragments_on ? "#fragments on\n" : "") + c.source_line + "\n";
  FixtureStore f(source);
  EXPECT_EQ(f.store().fetch_line_text(1, true), c.with_codes);
  EXPECT_EQ(f.store().fetch_line_text(1, false), c.without_codes);

  // The fixed-buffer form gives the same text.
  char buffer[255];
  std::size_t length = f.store().fetch_line_text(1, false, buffer);
  EXPECT_EQ(std::string(buffer, length), c.without_codes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FetchLineText,
    testing::Values(
        // TAB is 8 columns wherever it stands: it is not a tab stop.
        FetchCase{"A{tab}B", false, "A" + kTab8 + "B", "A" + kTab8 + "B"},
        FetchCase{"abc{tab}d", false, "abc" + kTab8 + "d", "abc" + kTab8 + "d"},
        FetchCase{"x{b}y{/b}", false, "x\x06y\x05", "xy"},
        FetchCase{"{b}{/b}{i}{/i}{u}{/u}z", false, "\x06\x05\x10\x11\x03\x04z", "z"},
        // The hidden marker stays in the text in both modes.
        FetchCase{"~a~", false, "~a~", "~a~"},
        // Without fragments high bytes are ordinary characters.
        FetchCase{"{xE0}{x7F}{xFE}", false, "\xE0\x7F\xFE", "\xE0\x7F\xFE"},
        FetchCase{"{x7F}", true, " the", " the"}, FetchCase{"{xFE}{x80}", true, "ge to", "ge to"},
        // 0x9C stands for itself, 255 is never a fragment byte.
        FetchCase{"{x9C}{xFF}", true, "\x9C\xFF", "\x9C\xFF"},
        FetchCase{"a{b}{x7F}{/b}", true, "a\x06 the\x05", "a the"}, FetchCase{"", false, "", ""}));

TEST(FetchLineTextEnds, LinesOutsideTheManualAreEmpty) {
  FixtureStore f("one\ntwo\n");
  EXPECT_EQ(f.store().fetch_line_text(2, true), "two");
  EXPECT_EQ(f.store().fetch_line_text(3, true), "");
  EXPECT_EQ(f.store().fetch_line_text(0, true), "");
  EXPECT_EQ(f.store().line_bytes(3), "");
}

TEST(FetchLineTextEnds, LongestLineFitsWhole) {
  std::string line;
  for (int i = 0; i < 31; ++i) line += "{tab}";
  FixtureStore f(line + "1234567\n");  // 31 * 8 + 7 = 255
  std::string text = f.store().fetch_line_text(1, true);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(248), "1234567");
}

// A store whose lines expand past 255 characters (possible only when its
// fragments are switched on after it was built) is cut at 255, never written
// past the buffer.
TEST(FetchLineTextEnds, TextPast255CharactersIsCut) {
  std::string line;
  for (int i = 0; i < 100; ++i) line += "{x7F}";
  store_builder::BuildResult built = store_builder::build_store(line + "\n");
  ASSERT_TRUE(built.ok()) << built.error;
  built.images.header[header_layout::kFragmentsOn] = 1;
  ManualStore store(built.images.text_area, built.images.header);

  char buffer[255];
  ASSERT_EQ(store.fetch_line_text(1, true, buffer), 255u);
  std::string expected;
  while (expected.size() < 255) expected += " the";
  expected.resize(255);
  EXPECT_EQ(std::string(buffer, 255), expected);
}

TEST(ItemWidth, ColumnsOfEachKindOfByte) {
  FixtureStore off("x\n");
  FixtureStore on("#fragments on\nx\n");
  struct Case {
    unsigned char b;
    int off, on;
  } cases[] = {{'\t', 8, 8}, {'A', 1, 1}, {'~', 0, 0}, {3, 0, 0},    {4, 0, 0},   {5, 0, 0},
               {6, 0, 0},    {16, 0, 0},  {17, 0, 0},  {127, 1, 4},  {128, 1, 3}, {0x9C, 1, 1},
               {0xE0, 1, 2}, {254, 1, 2}, {255, 1, 1}, {0x0D, 1, 1}, {0, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(off.store().item_width(c.b), c.off) << "byte " << int(c.b) << ", fragments off";
    EXPECT_EQ(on.store().item_width(c.b), c.on) << "byte " << int(c.b) << ", fragments on";
  }
}

// The shared fixture holds the lines its README lists.
TEST(MarkupFixture, LinesAsListed) {
  FixtureStore f = FixtureStore::from_file("markup.txt");
  const ManualStore& s = f.store();
  ASSERT_EQ(s.line_count(), 10);
  EXPECT_TRUE(s.fragments_on());
  EXPECT_EQ(s.fetch_line_text(1, true), "A" + kTab8 + "B");
  EXPECT_EQ(s.line_bytes(2), "x\x06y\x05");
  EXPECT_EQ(s.fetch_line_text(3, false), "bold italic underline");
  EXPECT_EQ(s.line_bytes(4), "hidden~marker");
  EXPECT_EQ(s.fetch_line_text(5, true), " the end");
  EXPECT_EQ(s.fetch_line_text(6, true), "pound \x9C, not a fragment \xFF");
  EXPECT_EQ(s.line_bytes(7), "");
  EXPECT_EQ(s.fetch_line_text(8, true), kTab8 + "X");
  EXPECT_EQ(s.fetch_line_text(9, true).size(), 75u + 16u);
  EXPECT_EQ(s.line_bytes(10), "\x06no switch-off code");
}

}  // namespace
}  // namespace tsc::viewer
