// What the terminal back end makes of a terminal: how PC attributes show with
// sixteen, eight or no colours, and description strings without their delays.
#include "viewer/terminal/terminfo_codes.h"

#include <gtest/gtest.h>

namespace tsc::viewer {
namespace {

struct Case {
  std::uint8_t attr;
  ColourDepth depth;
  TerminalStyle expected;
};

TerminalStyle colours(int fg, int bg, bool bold = false, bool blank = false) {
  TerminalStyle st;
  st.fg = fg;
  st.bg = bg;
  st.bold = bold;
  st.blank = blank;
  return st;
}

TerminalStyle mono(bool bold, bool reverse, bool underline, bool blank = false) {
  TerminalStyle st;
  st.bold = bold;
  st.reverse = reverse;
  st.underline = underline;
  st.blank = blank;
  return st;
}

TEST(TerminalStyle, AttributesOnEachKindOfTerminal) {
  constexpr auto sixteen = ColourDepth::sixteen;
  constexpr auto eight = ColourDepth::eight;
  constexpr auto none = ColourDepth::none;
  const Case cases[] = {
      // PC blue is the terminal's 4, PC brown its 3; bright colours are 8..15.
      {0x1E, sixteen, colours(11, 4)},  // yellow on blue
      {0x70, sixteen, colours(0, 7)},   // black on light grey
      {0x4F, sixteen, colours(15, 1)},  // white on red
      {0x6E, sixteen, colours(11, 3)},  // yellow on brown
      {0x07, sixteen, colours(7, 0)},
      // Bit 7 is a bright background.
      {0x9F, sixteen, colours(15, 12)},  // white on light blue
      {0x80, sixteen, colours(0, 8)},    // black on dark grey
      // Text in its own background colour does not show: a blank.
      {0x11, sixteen, colours(7, 4, false, true)},
      {0x77, sixteen, colours(0, 7, false, true)},
      // Eight colours: bright text in bold, bright backgrounds at base colour,
      // and text kept readable where both collapse into one colour.
      {0x1E, eight, colours(3, 4, true)},
      {0x9F, eight, colours(7, 4, true)},
      {0x80, eight, colours(7, 0)},
      {0x19, eight, colours(7, 4)},
      {0x70, eight, colours(0, 7)},
      // No colours: light on dark is plain, dark on light is reverse, blue on
      // black the monochrome underline, bright text bold.
      {0x07, none, mono(false, false, false)},
      {0x0F, none, mono(true, false, false)},
      {0x70, none, mono(false, true, false)},
      {0x30, none, mono(false, true, false)},
      {0x40, none, mono(false, true, false)},
      {0x01, none, mono(false, false, true)},
      {0x09, none, mono(true, false, true)},
      {0x1E, none, mono(true, false, false)},
      {0x1F, none, mono(true, false, false)},
      {0x00, none, mono(false, false, false, true)},
  };
  for (const Case& c : cases) {
    const TerminalStyle st = terminal_style(c.attr, c.depth);
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int(c.attr) << " depth "
                                    << static_cast<int>(c.depth));
    EXPECT_EQ(st.fg, c.expected.fg);
    EXPECT_EQ(st.bg, c.expected.bg);
    EXPECT_EQ(st.bold, c.expected.bold);
    EXPECT_EQ(st.reverse, c.expected.reverse);
    EXPECT_EQ(st.underline, c.expected.underline);
    EXPECT_EQ(st.blank, c.expected.blank);
  }
}

TEST(TerminalPadding, StripPaddingKeepsTheSequenceWithoutItsDelays) {
  EXPECT_EQ(strip_padding("\x1b[?1049l"), "\x1b[?1049l");
  EXPECT_EQ(strip_padding("\x1b[m\x0f$<2>"), "\x1b[m\x0f");
  EXPECT_EQ(strip_padding("$<5*/>\x1b[H$<10>x"), "\x1b[Hx");
  EXPECT_EQ(strip_padding("cost $5"), "cost $5");
}

}  // namespace
}  // namespace tsc::viewer
