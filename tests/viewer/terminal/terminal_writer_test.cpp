// What the terminal gets for a screen: only the cells that changed, and a
// scroll of the text area when its rows moved, on a plain ANSI terminal.
#include "viewer/terminal/terminal_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace tsc::viewer {
namespace {

class AnsiCodes : public TerminalCodes {
 public:
  AnsiCodes() {
    for (int b = 0; b < 256; ++b) glyph_[b] = std::string(1, static_cast<char>(b));
  }
  std::string move(int col, int row) const override {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  }
  std::string right(int n) const override { return "\x1b[" + std::to_string(n) + "C"; }
  std::string style(const TerminalStyle& st) const override {
    return "\x1b[0;" + std::to_string(30 + st.fg % 8) + ";" + std::to_string(40 + st.bg % 8) + "m";
  }
  std::string colours(const TerminalStyle&, const TerminalStyle&) const override { return {}; }
  std::string region(int top, int bottom) const override {
    return "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
  }
  std::string index() const override { return "\n"; }
  std::string reverse_index() const override { return "\x1bM"; }
  std::string erase_to_end() const override { return "\x1b[K"; }
  std::string clear() const override { return "\x1b[H\x1b[2J"; }
  const std::string& glyph(unsigned char ch) const override { return glyph_[ch]; }
  ColourDepth depth() const override { return ColourDepth::sixteen; }

 private:
  std::string glyph_[256];
};

void put_text(CellGrid& g, int row, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    g.at(static_cast<int>(i) + 1, row).ch = static_cast<unsigned char>(text[i]);
  }
}

// Rows 2..24 numbered "line N" from `top`.
CellGrid text_area(int top) {
  CellGrid g;
  for (int row = 2; row <= 24; ++row) put_text(g, row, "line " + std::to_string(top + row - 2));
  put_text(g, 25, "status " + std::to_string(top));
  return g;
}

TEST(TerminalWriter, SendsOnlyWhatChangedAndScrollsMovedRows) {
  AnsiCodes codes;
  TerminalWriter writer(codes, 2, 24);
  const std::string first = writer.update(text_area(1));
  EXPECT_TRUE(first.starts_with("\x1b[H\x1b[2J"));
  EXPECT_NE(first.find("line 23"), std::string::npos);
  EXPECT_EQ(writer.update(text_area(1)), "") << "nothing changed";

  // A line down: the region scrolls one row and only line 24 is written.
  const std::string down = writer.update(text_area(2));
  EXPECT_NE(down.find("\x1b[2;24r"), std::string::npos) << down;
  EXPECT_NE(down.find("\x1b[24;1H\n"), std::string::npos) << down;
  EXPECT_NE(down.find("line 24"), std::string::npos) << down;
  EXPECT_EQ(down.find("line 23"), std::string::npos) << down;
  // A line up again: a reverse index on the region's first row.
  const std::string up = writer.update(text_area(1));
  EXPECT_NE(up.find("\x1b[2;1H\x1bM"), std::string::npos) << up;
  EXPECT_NE(up.find("line 1"), std::string::npos) << up;
  EXPECT_EQ(up.find("line 2"), std::string::npos) << "only line 1 is written: " << up;

  // One changed character in the colours already set is one move and one byte.
  CellGrid one = text_area(1);
  one.at(7, 10).ch = 'X';
  EXPECT_EQ(writer.update(one), "\x1b[10;7HX");

  // After forget the whole screen is written again.
  writer.forget();
  EXPECT_TRUE(writer.update(one).starts_with("\x1b[H\x1b[2J"));
}

}  // namespace
}  // namespace tsc::viewer
