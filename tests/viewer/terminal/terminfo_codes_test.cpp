// What the terminal back end makes of a terminal: how PC attributes show with
// sixteen, eight or no colours, what it reads from the terminal database, and
// description strings without their delays.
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

// The colour depth follows the description's colour count, and NO_COLOR
// turns it off; what the writer relies on comes from the description too.
TEST(TerminalCodes, ReadFromTheTerminalDatabase) {
  struct Case {
    const char* term;
    bool no_colour;
    ColourDepth depth;
    bool hides_cursor;
    bool scrolls_a_region;
    bool wraps_at_once;  // am without xenl
  };
  const Case cases[] = {
      {"xterm-256color", false, ColourDepth::sixteen, true, true, false},
      {"xterm-256color", true, ColourDepth::none, true, true, false},
      {"rxvt-unicode", false, ColourDepth::sixteen, true, true, false},
      {"linux", false, ColourDepth::eight, true, true, false},
      {"screen", false, ColourDepth::eight, true, true, false},
      {"vt100", false, ColourDepth::none, false, true, false},
      {"ansi", false, ColourDepth::eight, false, false, true},
      {"cons25", false, ColourDepth::eight, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const std::optional<TerminalCodes> codes = load_terminal_codes(c.term, c.no_colour);
    ASSERT_TRUE(codes) << "no terminal description (ncurses-term)";
    EXPECT_EQ(codes->depth, c.depth);
    EXPECT_TRUE(codes->addresses_cursor());
    EXPECT_EQ(codes->hides_cursor(), c.hides_cursor);
    EXPECT_EQ(!codes->csr.empty(), c.scrolls_a_region);
    EXPECT_EQ(codes->auto_margins && !codes->delayed_wrap, c.wraps_at_once);
    // Delays are taken out: vt100's cursor address has one.
    EXPECT_EQ(codes->move(5, 3).find('$'), std::string::npos);
  }
  const std::optional<TerminalCodes> dumb = load_terminal_codes("dumb", false);
  ASSERT_TRUE(dumb);
  EXPECT_FALSE(dumb->addresses_cursor());
  EXPECT_FALSE(load_terminal_codes("no-such-terminal", false));
  EXPECT_FALSE(load_terminal_codes("", false));
}

// The sequences the writer puts together: a row address without its default
// column, a count or a repeat where shorter, attributes added to colours.
TEST(TerminalCodes, SequencesInTheirShortestForm) {
  const std::optional<TerminalCodes> xterm = load_terminal_codes("xterm-256color", false);
  ASSERT_TRUE(xterm);
  EXPECT_EQ(xterm->move(1, 24), "\x1b[24H");
  EXPECT_EQ(xterm->move(12, 25), "\x1b[25;12H");
  EXPECT_EQ(xterm->right(1), "\x1b[C");
  EXPECT_EQ(xterm->right(30), "\x1b[30C");
  EXPECT_EQ(xterm->scroll_up(1), "\n");
  EXPECT_EQ(xterm->scroll_up(22), "\x1b[22S");
  EXPECT_EQ(xterm->repeat(' ', 30), " \x1b[29b");
  const TerminalStyle white_on_blue = terminal_style(0x1F, ColourDepth::sixteen);
  const TerminalStyle black_on_grey = terminal_style(0x70, ColourDepth::sixteen);
  EXPECT_EQ(xterm->added(black_on_grey, white_on_blue), "\x1b[97;44m");
  const std::optional<TerminalCodes> linux_console = load_terminal_codes("linux", false);
  ASSERT_TRUE(linux_console);
  const TerminalStyle bold = terminal_style(0x1F, ColourDepth::eight);
  const TerminalStyle plain = terminal_style(0x70, ColourDepth::eight);
  EXPECT_EQ(linux_console->added(plain, bold), "\x1b[1;37;44m");
  EXPECT_EQ(linux_console->style(plain), "\x1b[m\x0f\x1b[30;47m");
  EXPECT_EQ(linux_console->repeat(' ', 30), "");
  const std::optional<TerminalCodes> cons25 = load_terminal_codes("cons25", false);
  ASSERT_TRUE(cons25);
  EXPECT_EQ(cons25->insert_character().before, "\x1b[@");
}

TEST(TerminalPadding, StripPaddingKeepsTheSequenceWithoutItsDelays) {
  EXPECT_EQ(strip_padding("\x1b[?1049l"), "\x1b[?1049l");
  EXPECT_EQ(strip_padding("\x1b[m\x0f$<2>"), "\x1b[m\x0f");
  EXPECT_EQ(strip_padding("$<5*/>\x1b[H$<10>x"), "\x1b[Hx");
  EXPECT_EQ(strip_padding("cost $5"), "cost $5");
}

}  // namespace
}  // namespace tsc::viewer
