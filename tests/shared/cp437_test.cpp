#include "shared/cp437.h"

#include <gtest/gtest.h>

#include "shared/pc_colour.h"

namespace tsc {
namespace {

TEST(Cp437, GlyphsOfTheBytesTheProgramsDraw) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0xB2, "\u2593"}, {0xDA, "\u250C"}, {0xC4, "\u2500"}, {0xBF, "\u2510"}, {0xB3, "\u2502"},
      {0xC0, "\u2514"}, {0xD9, "\u2518"}, {0x15, "\u00A7"}, {0x18, "\u2191"}, {0x19, "\u2193"},
      {0x9C, "\u00A3"}, {0x41, "A"},      {0x7F, "\u2302"}, {0xFF, "\u00A0"}, {0x00, " "},
      {0xE1, "\u00DF"}, {0x80, "\u00C7"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_cp437_utf8(out, c.byte);
    EXPECT_EQ(out, c.utf8) << "byte " << int(c.byte);
  }
}

TEST(Cp437, EveryGlyphButTheBlankMapsBackToItsByte) {
  for (int b = 1; b < 256; ++b) {
    if (b == 0xFF) continue;  // the no-break space is a glyph of its own
    EXPECT_EQ(cp437_byte_of(cp437_code_point(static_cast<unsigned char>(b))), b);
  }
  EXPECT_EQ(cp437_byte_of(U'\u20AC'), -1);  // the euro sign is not in the code page
}

TEST(Cp437, TypedUtf8BecomesTheBytesOfItsGlyphsAndTheRestQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string bytes;
    bool replaced;
  } cases[] = {
      {"Plain ASCII, 1-2", "Plain ASCII, 1-2", false},
      {"Caf\u00e9 Z\u00fcrich", "Caf\x82 Z\x81rich", false},
      {"\u2593\u00a3\u263a", "\xB2\x9C\x01", false},
      {"5 \u20ac", "5 ?", true},        // no glyph in the code page
      {"\U0001F600!", "?!", true},      // four bytes, one character
      {"a\xC3", "a?", true},            // cut short
      {"\xC3\xA9\xA9", "\x82?", true},  // a stray continuation byte
      {"\xC0\xAF", "??", true},         // an overlong form
      {"\xED\xA0\x80", "???", true},    // a surrogate
  };
  for (const Case& c : cases) {
    bool replaced = false;
    EXPECT_EQ(utf8_to_cp437(c.utf8, &replaced), c.bytes) << c.utf8;
    EXPECT_EQ(replaced, c.replaced) << c.utf8;
    if (!c.replaced) {
      EXPECT_EQ(cp437_to_utf8(c.bytes), c.utf8);
    }
  }
}

TEST(PcColour, HuesAreMappedFromPcOrderToAnsiOrder) {
  EXPECT_EQ(ansi_hue(1), 4);   // blue
  EXPECT_EQ(ansi_hue(4), 1);   // red
  EXPECT_EQ(ansi_hue(6), 3);   // brown is the terminal's yellow
  EXPECT_EQ(ansi_hue(14), 3);  // yellow is bright brown
  EXPECT_EQ(sgr_foreground_on_black(13), "\x1b[0;95;40m");
  EXPECT_EQ(sgr_foreground_on_black(5), "\x1b[0;35;40m");
  EXPECT_EQ(sgr_attribute(0x1E, false), "\x1b[0;93;44m");
  EXPECT_EQ(sgr_attribute(0x8B, true), "\x1b[0;96;40;5m");
  EXPECT_EQ(sgr_attribute(0x9F, false), "\x1b[0;97;104m");
}

}  // namespace
}  // namespace tsc
