#include "shared/pc_colour.h"

namespace tsc {

std::string sgr_foreground_on_black(int fg) {
  int code = (pc_bright(fg) ? 90 : 30) + ansi_hue(fg);
  return "\x1b[0;" + std::to_string(code) + ";40m";
}

std::string sgr_attribute(std::uint8_t attr, bool blinking) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  bool bit7 = (attr & 0x80) != 0;
  std::string s = "\x1b[0;";
  s += std::to_string((pc_bright(fg) ? 90 : 30) + ansi_hue(fg));
  s += ';';
  s += std::to_string((bit7 && !blinking ? 100 : 40) + ansi_hue(bg));
  if (bit7 && blinking) s += ";5";
  s += 'm';
  return s;
}

std::uint32_t pc_rgb(int pc_colour) {
  // The colours of a VGA card in its text modes (brown is dark yellow, not olive).
  static constexpr std::uint32_t kPalette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
  };
  return kPalette[pc_colour & 15];
}

}  // namespace tsc
