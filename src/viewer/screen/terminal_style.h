#pragma once
// How a PC attribute byte looks on the reader's terminal: which of its colours,
// and which of bold, reverse and underline where it has none. The back end asks
// this for every cell it draws; nothing here talks to the terminal.

#include <cstdint>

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

}  // namespace tsc::viewer
