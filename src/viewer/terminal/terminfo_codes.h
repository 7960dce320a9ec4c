#pragma once
// What the reader's terminal can do, as ready bytes: how a PC attribute looks
// there (its colours, or bold, reverse and underline where it has none), the
// sequences of its description with their padding taken out, and the bytes
// each code page 437 character is drawn with. Only terminfo_codes.cpp asks
// the terminal database.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tsc::viewer {

// What the terminal can show: no colours (the monochrome display), the eight
// base colours (bright ones only as bold), or sixteen colours and more.
enum class ColourDepth { none, eight, sixteen };

struct TerminalStyle {
  int fg = -1;  // terminal colour numbers; -1 without colours
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  // Foreground and background are the same colour: the character does not
  // show, so a blank is drawn (and the pair need not hold equal colours).
  bool blank = false;
  bool operator==(const TerminalStyle&) const = default;
};

// The style of a PC attribute. Bit 7 is a bright background: the viewer keeps
// blinking switched off.
TerminalStyle terminal_style(std::uint8_t attr, ColourDepth depth);

// The colour pair that holds a style's colours: 1..colour_pairs_needed(depth).
// A style's foreground never equals its background, so the pairs of equal
// colours are left out and the numbers fit terminals with 64 or 256 pairs.
int colour_pair_of(const TerminalStyle& style, ColourDepth depth);
int colour_pairs_needed(ColourDepth depth);
// The number of colours a depth uses (0, 8 or 16).
int colours_of(ColourDepth depth);

// What the terminal description says, as ready bytes.
class TerminalCodes {
 public:
  virtual ~TerminalCodes() = default;
  // Cursor to column col, row row (both from 1).
  virtual std::string move(int col, int row) const = 0;
  // Cursor n columns right; empty when the terminal has no such sequence.
  virtual std::string right(int n) const = 0;
  // From any style to this one: all attributes off, then the style's own.
  virtual std::string style(const TerminalStyle& style) const = 0;
  // From one style to another that differs only in its colours: the colours
  // that changed; empty when the terminal cannot change them alone.
  virtual std::string colours(const TerminalStyle& from, const TerminalStyle& to) const = 0;
  // Scrolling region rows top..bottom (from 1); empty when the terminal has
  // none. Setting it may move the cursor anywhere.
  virtual std::string region(int top, int bottom) const = 0;
  // Scroll the region up one row with the cursor on its last row (index), or
  // down one row with the cursor on its first (reverse index).
  virtual std::string index() const = 0;
  virtual std::string reverse_index() const = 0;
  // Erase to the end of the row, in the current background where the
  // terminal erases in it (back colour erase); empty when it cannot.
  virtual std::string erase_to_end() const = 0;
  // The whole screen blank in the terminal's plain colours.
  virtual std::string clear() const = 0;
  // The bytes that show a code page 437 character.
  virtual const std::string& glyph(unsigned char ch) const = 0;
  virtual ColourDepth depth() const = 0;
};

// A string of the description of the terminal the library has set up, without
// its delays; empty when the description has none.
std::string capability(const char* name);

// The codes of the terminal the viewer runs on, read from its description
// once the terminal library has set it up.
class TerminfoCodes : public TerminalCodes {
 public:
  void read(ColourDepth depth, const std::array<wchar_t, 256>& glyphs);

  std::string move(int col, int row) const override;
  std::string right(int n) const override;
  std::string style(const TerminalStyle& st) const override;
  std::string colours(const TerminalStyle& from, const TerminalStyle& to) const override;
  std::string region(int top, int bottom) const override;
  std::string index() const override { return ind_; }
  std::string reverse_index() const override { return ri_; }
  std::string erase_to_end() const override { return el_; }
  std::string clear() const override { return sgr0_ + clear_; }
  const std::string& glyph(unsigned char ch) const override { return glyph_[ch]; }
  ColourDepth depth() const override { return depth_; }

 private:
  ColourDepth depth_ = ColourDepth::none;
  std::string cup_, cuf_, csr_, ind_, ri_, el_, sgr0_, bold_, rev_, smul_, setaf_, setab_, clear_;
  std::array<std::string, 256> glyph_;
};

// A terminal description's string without its padding delays ("$<5>"), which
// only the library's own output routine knows how to send.
std::string strip_padding(std::string_view capability);

// An ASCII character that looks like the glyph of byte b: frame pieces as
// + - |, shades and blocks as #, arrows as ^ v < >, letters with accents as
// the plain letter where there is one; '?' for the rest.
char ascii_stand_in(unsigned char b);

}  // namespace tsc::viewer
