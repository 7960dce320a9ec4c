// The store builder: what the source format means, and the sources it refuses
// because the store could not hold them.

#include "store_builder/store_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/fixtures/fixture_store.h"

namespace tsc::store_builder {
namespace {

using tsc::test::FixtureStore;

// Nothing goes between the copies, so a caller repeating whole source lines puts the line end in
// the piece; a count of zero gives an empty string.
std::string repeated(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// "#section N\nline\n" for sections 1..count.
std::string named_sections(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "#section N" + std::to_string(i) + "\nline\n";
  return s;
}

TEST(SourceFormat, EscapesGiveTheirBytes) {
  // In the second line "{{" gives one brace, and the "x41}}" after it is then plain text, whereas
  // "{x41}" on its own becomes "A".
  FixtureStore f(
      "#fragments on\n"
      "{tab}{b}{/b}{i}{/i}{u}{/u}\n"
      "{{x41}} {x41}{x7e}{xFF}\n"
      "{f: the}{f:ge}{f:\x9C}\n"
      "{x23}not a directive\n"
      "a } alone\n");
  const viewer::ManualStore& s = f.store();
  EXPECT_EQ(s.line_bytes(1), "\t\x06\x05\x10\x11\x03\x04");
  EXPECT_EQ(s.line_bytes(2), "{x41}} A~\xFF");
  // Lines come back as stored, so a fragment shows as its one-byte code and not as the text it
  // stands for. The length limit counts the expanded text instead.
  EXPECT_EQ(s.line_bytes(3), "\x7F\xFE\x9C");
  // A "#" written as an escape does not open a directive, which is how a manual line can begin
  // with that character.
  EXPECT_EQ(s.line_bytes(4), "#not a directive");
  EXPECT_EQ(s.line_bytes(5), "a } alone");
}

TEST(SourceFormat, LinesCommentsAndLineEnds) {
  // Comments add no manual line, while an empty source line adds one and "#blank 2" adds two:
  // "first", one empty, two blank and "last" make five.
  FixtureStore f(
      "# a comment\n"
      "#\n"
      "first  \r\n"  // trailing blanks stay, a CR LF source line end goes
      "\n"
      "#blank 2\n"
      "last");  // no line end after the last line
  const viewer::ManualStore& s = f.store();
  // This one is an ASSERT because the checks below read lines by number up to 5.
  ASSERT_EQ(s.line_count(), 5);
  EXPECT_EQ(s.line_bytes(1), "first  ");
  EXPECT_EQ(s.line_bytes(2), "");
  EXPECT_EQ(s.line_bytes(3), "");
  EXPECT_EQ(s.line_bytes(4), "");
  EXPECT_EQ(s.line_bytes(5), "last");
}

TEST(SourceFormat, DefaultsAndSettingWords) {
  FixtureStore defaults("x\n");
  EXPECT_EQ(defaults.store().colour_scheme(), 0);
  EXPECT_EQ(defaults.store().menu_colour(), 1);
  EXPECT_EQ(defaults.store().output_permission(), 3);
  EXPECT_FALSE(defaults.store().fragments_on());

  // "both" is the sum of print (1) and file (2), and "none" is 0.
  const std::pair<const char*, int> outputs[] = {
      {"print", 1}, {"file", 2}, {"both", 3}, {"none", 0}};
  for (auto [word, value] : outputs) {
    FixtureStore f(std::string("#output ") + word + "\n");
    EXPECT_EQ(f.store().output_permission(), value) << word;
  }
  // Blanks around a number are ignored. 18 and 79 are the highest values accepted; 19 and 80 are
  // among the refusals below. The title takes byte and brace escapes, as manual lines do.
  FixtureStore spaced("#scheme  18 \n#margin 79\n#title {x01} {{\n");
  EXPECT_EQ(spaced.store().colour_scheme(), 18);
  EXPECT_EQ(spaced.store().left_margin(), 79);
  EXPECT_EQ(spaced.store().title(), "\x01 {");
}

TEST(SourceFormat, SectionStartsAtTheNextLine) {
  FixtureStore f("intro\n#section First\na\nb\n#start\nc\n");
  EXPECT_EQ(f.store().section_count(), 2);
  EXPECT_EQ(f.store().section_start(1), 2);
  EXPECT_EQ(f.store().section_start(2), 4);
  EXPECT_EQ(f.store().menu_count(), 1);
  EXPECT_EQ(f.store().section_name(1), "First");
}

TEST(SourceFormat, LimitsThemselvesFit) {
  std::string most;
  most += "#title " + std::string(30, 't') + "\n";
  most += repeated("#heading " + std::string(40, 'h') + "\n", 3);
  most += repeated("#info " + std::string(58, 'i') + "\n", 10);
  // The named sections must come first, since a name after an unnamed start is refused. 56 named
  // and 84 unnamed make the full 140 starts.
  most += named_sections(56) + repeated("#start\nline\n", 84);
  // A tab counts as the columns it expands to: 31 tabs give 248, and the seven digits bring the
  // line to exactly 255.
  most += repeated("{tab}", 31) + "1234567\n";
  BuildResult built = build_store(most);
  EXPECT_TRUE(built.ok()) << built.error;

  // 16800 lines taking exactly the whole text area: 13272 of 3 bytes, 3528 of 7.
  std::string full = repeated("ab\n", 13272) + repeated("abcdef\n", 3528);
  // Both limits are met at once: 13272 + 3528 is 16800 lines, and 39816 + 24696 is 64512 bytes,
  // each line counted with its one-byte end.
  built = build_store(full);
  EXPECT_TRUE(built.ok()) << built.error;
  // The CR of the last line falls on the last byte of the area, so no filler follows it.
  EXPECT_EQ(built.images.text_area.back(), 0x0D);
}

struct Refusal {
  std::string source;
  std::string message;
};

// Names the case in test listings by the message it expects.
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.message;
}

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithItsMessage) {
  BuildResult built = build_store(GetParam().source);
  EXPECT_FALSE(built.ok());
  EXPECT_EQ(built.error, GetParam().message);
  // A refused source leaves no header behind, so a caller cannot take a partly built image for a
  // usable one.
  EXPECT_TRUE(built.images.header.empty());
}

// Each source should break a single rule, or the message would depend on the order of the
// builder's checks. The 259 lines of 250 characters stay within the line count and line length,
// yet take 259 * 251 = 65009 bytes. The fragment case has 51 * 5 + 1 = 256 characters once
// expanded, though far fewer are stored.
INSTANTIATE_TEST_SUITE_P(
    Sources, Refused,
    testing::Values(
        // Layout limits.
        Refusal{repeated("x\n", 16801),
                "line 16801: more than 16800 manual lines: at most that many fit"},
        Refusal{"#blank 16800\nx\n", "line 2: more than 16800 manual lines: at most that many fit"},
        Refusal{repeated(std::string(250, 'x') + "\n", 259),
                "the manual's lines take 65009 bytes with their line ends; at most 64512 fit"},
        Refusal{"ok\n" + repeated("{tab}", 32) + "\n",
                "line 2: manual line 2 expands to 256 characters; at most 255 fit"},
        Refusal{"#fragments on\n" + repeated("{f:ation}", 51) + "x\n",
                "line 2: manual line 1 expands to 256 characters; at most 255 fit"},
        Refusal{named_sections(57),
                "line 113: one section name too many: at most 56 fit (use #start for more sections "
                "without a name)"},
        Refusal{named_sections(56) + repeated("#start\nline\n", 85),
                "line 281: one section start too many: at most 140 fit"},
        Refusal{repeated("#heading h\n", 4), "line 4: one #heading too many: at most 3 fit"},
        Refusal{repeated("#info i\n", 11), "line 11: one #info line too many: at most 10 fit"},
        Refusal{"#title " + std::string(31, 't') + "\n",
                "line 1: the title has 31 characters; at most 30 fit"},
        Refusal{"#heading " + std::string(41, 'h') + "\n",
                "line 1: the heading has 41 characters; at most 40 fit"},
        Refusal{"#section " + std::string(41, 'n') + "\nx\n",
                "line 1: the section name has 41 characters; at most 40 fit"},
        Refusal{"#info " + std::string(59, 'i') + "\n",
                "line 1: the #info line has 59 characters; at most 58 fit"},
        Refusal{"#section A\n#section B\nx\n",
                "line 2: section starts must ascend: the previous section also starts at manual "
                "line 1, so it would have no lines"},
        Refusal{"x\n#section A\n", "line 2: the section starts after the last manual line"},
        Refusal{"#start\nx\n#section A\ny\n",
                "line 3: a named #section after the unnamed #start of line 1: the menu names the "
                "first sections in order"},
        // Settings.
        Refusal{"#colour 3\n", "line 1: unknown directive \"#colour\""},
        Refusal{"#title A\n#title B\n", "line 2: #title is given twice"},
        Refusal{"#scheme 19\n", "line 1: #scheme needs a number from 0 to 18, not \"19\""},
        Refusal{"#margin 80\n", "line 1: #margin needs a number from 0 to 79, not \"80\""},
        Refusal{"#menu-colour 0\n", "line 1: #menu-colour needs a number from 1 to 3, not \"0\""},
        Refusal{"#scheme -1\n", "line 1: #scheme needs a number from 0 to 18, not \"-1\""},
        Refusal{"#blank x\n", "line 1: #blank needs a number from 1 to 16800, not \"x\""},
        Refusal{"#output all\n", "line 1: #output needs print, file, both or none, not \"all\""},
        Refusal{"#fragments yes\n", "line 1: #fragments needs on or off, not \"yes\""},
        // Escapes.
        Refusal{"a{bold}b\n", "line 1: unknown escape {bold}"},
        Refusal{"a{x4}\n", "line 1: unknown escape {x4}"},
        Refusal{"a{xG0}\n", "line 1: unknown escape {xG0}"},
        Refusal{"a{tab\n", "line 1: a \"{\" without its \"}\" (write {{ for a brace)"},
        Refusal{"a{x0D}b\n", "line 1: {x0D}: a CR ends a manual line and cannot stand inside one"},
        Refusal{"x\n{f: the}\n", "line 2: a fragment escape needs \"#fragments on\""},
        Refusal{"#fragments on\n{f:xyz}\n", "line 2: {f:xyz}: no fragment has the text \"xyz\""},
        Refusal{"#fragments on\n#title {f: the}\n",
                "line 2: {f: the} in a header text: fragments are expanded only in manual lines"}));

}  // namespace
}  // namespace tsc::store_builder
