#pragma once
// One cell of a PC text screen: a code page 437 character and the attribute
// byte it is shown in (low nibble foreground, high nibble background). The
// viewer's video memory and tsc-show's picture of a caller's screen are both
// made of these; a cell nobody wrote is a blank in light grey on black.

#include <cstdint>

namespace tsc {

struct Cell {
  unsigned char ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

}  // namespace tsc
