#pragma once
// PC text colours and how they map to a terminal's colours. A PC attribute byte
// holds the foreground in its low nibble and the background in its high nibble;
// bit 7 is blinking (or a bright background where blinking is switched off).

#include <cstdint>
#include <string>

namespace tsc {

// The sixteen PC text colours by name, as the low nibble of an attribute (the
// first eight also as the high nibble's background).
namespace pc {
inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                     kBrown = 6, kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10,
                     kLightCyan = 11, kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15;
// The attribute byte of a foreground on a background.
inline constexpr std::uint8_t attribute(int fg, int bg) {
  return static_cast<std::uint8_t>((bg << 4) | fg);
}
}  // namespace pc

// The ANSI / curses colour number (0..7) of the PC colour's base hue. The two
// orders differ: PC 1 is blue, ANSI 1 is red.
inline int ansi_hue(int pc_colour) {
  static constexpr int kHue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kHue[pc_colour & 7];
}

// Whether a PC colour 0..15 is one of the eight bright ones.
inline bool pc_bright(int pc_colour) {
  return (pc_colour & 8) != 0;
}

// The SGR sequence that writes in PC colour fg (0..15) on black.
std::string sgr_foreground_on_black(int fg);

// The SGR sequence for a whole PC attribute: foreground, background and, when
// blinking is on, bit 7 as blink; when blinking is off, bit 7 brightens the
// background.
std::string sgr_attribute(std::uint8_t attr, bool blinking);

// The SGR sequence that puts the terminal back to its default colours.
inline const char* sgr_reset() {
  return "\x1b[0m";
}

// The 16-colour PC palette as 0xRRGGBB, for renderings that are not a terminal.
std::uint32_t pc_rgb(int pc_colour);

}  // namespace tsc
