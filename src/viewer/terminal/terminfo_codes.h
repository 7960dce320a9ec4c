#pragma once
// What the reader's terminal can do, as ready bytes: how a PC attribute looks
// there (its colours, or bold, reverse and underline where it has none), the
// sequences of its description with their padding taken out, the sequences
// its keys send, and the bytes each code page 437 character is drawn with.
// Only terminfo_codes.cpp asks the terminal database; the rest is plain data
// that tests can also fill in by hand.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/locale_glyphs.h"
#include "viewer/terminal/key_decoder.h"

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
  // show, so a blank is drawn.
  bool blank = false;
  bool operator==(const TerminalStyle&) const = default;
};

// The style of a PC attribute. Bit 7 is a bright background: the viewer keeps
// blinking switched off.
TerminalStyle terminal_style(std::uint8_t attr, ColourDepth depth);

// One terminal description, as far as the viewer uses it. The strings are the
// description's own, their delays taken out; those with parameters are
// expanded by the functions below. An empty string is a capability the
// terminal does not have.
struct TerminalCodes {
  // Flags and numbers.
  bool auto_margins = false;       // am: writing the last column wraps
  bool delayed_wrap = false;       // xenl: ... only at the next character
  bool back_colour_erase = false;  // bce: erasing paints the current background
  bool moves_in_style = true;      // msgr: the cursor may move with attributes on
  int columns = 0;                 // cols and lines, 0 when not given
  int lines = 0;
  int colours = 0;  // colors
  // Cursor.
  std::string cup, hpa, vpa, cuf, cuf1, cub1, cuu1;
  std::string civis, cnorm;
  // Scrolling, inserting and erasing.
  std::string csr, ind, ri, indn, rin, il, il1, dl, dl1, el, ech, rep, ich, ich1, smir, rmir;
  // Attributes and colours.
  std::string sgr0, bold, rev, smul, setaf, setab;
  // The screen as a whole, the keypad and the bell.
  std::string clear, smcup, rmcup, smkx, rmkx, bel;
  // The sequences the terminal's keys send.
  std::vector<KeySequence> keys;
  // How the viewer shows colours here (none also where the reader asked for
  // none), and the bytes each code page 437 character is drawn with.
  ColourDepth depth = ColourDepth::none;
  GlyphTable glyphs;

  bool addresses_cursor() const { return !cup.empty(); }
  bool hides_cursor() const { return !civis.empty() && !cnorm.empty(); }

  // Cursor to column col, row row (both from 1); to a column of its row, or
  // along it; empty where the terminal has no such sequence.
  std::string move(int col, int row) const;
  std::string column(int col) const;
  std::string row(int row) const;
  std::string right(int n) const;
  std::string left(int n) const;
  // From any style to this one: all attributes off, then the style's own.
  std::string style(const TerminalStyle& st) const;
  // From one style to another that has every attribute of the first, and
  // perhaps more: only what is added or changed. Empty when the colours
  // cannot be changed alone.
  std::string added(const TerminalStyle& from, const TerminalStyle& to) const;
  // Scrolling region rows top..bottom (from 1); empty without one.
  std::string region(int top, int bottom) const;
  // The region scrolled up (index) or down (reverse index) by n rows, with the
  // cursor on its last or its first row.
  std::string scroll_up(int n) const;
  std::string scroll_down(int n) const;
  // Rows inserted above the cursor's or deleted from it, the rows below moving.
  std::string insert_lines(int n) const;
  std::string delete_lines(int n) const;
  // n cells from the cursor erased, or the rest of the row; the cursor stays.
  // They take the current background where the terminal has back colour
  // erase, its own colours elsewhere.
  std::string erase_cells(int n) const;
  std::string erase_to_end() const { return el; }
  // What goes before and after a character written at the cursor so that it
  // is put in there, the rest of the row moving one column right; empty where
  // the terminal cannot insert.
  struct Insertion {
    std::string before, after;
  };
  Insertion insert_character() const;
  // The single-byte character ch n times, where the terminal repeats.
  std::string repeat(unsigned char ch, int n) const;
};

// The description of terminal type `term` from the terminal database, with the
// glyphs of the reader's locale and colours unless NO_COLOR is set; nothing
// when the database has no such type.
std::optional<TerminalCodes> load_terminal_codes(const std::string& term, bool no_colour);

// A terminal description's string without its padding delays ("$<5>"), which
// only a terminal library's output routine knows how to send.
std::string strip_padding(std::string_view capability);

}  // namespace tsc::viewer
