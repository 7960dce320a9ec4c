#pragma once
// What the viewer needs from the machine besides its video memory: keys, a
// pause, the bell, and whether the display shows colours. The terminal back end
// implements it for a real terminal; tests implement it with a script of keys.

#include <cstdint>

namespace tsc::viewer {

struct CellGrid;

// One key as the PC keyboard reports it: an ordinary key is its code with
// extended false; a key that arrives as a pair (arrows, function keys, Alt
// combinations) is its scan code with extended true.
struct Key {
  std::uint8_t code = 0;
  bool extended = false;
  bool operator==(const Key&) const = default;
};

// Thrown from a platform's key reads when the reader ends the viewer from
// outside the viewer's own keys: Ctrl-C, wherever the viewer is, or Q or Esc
// while a terminal too small for the screen shows its notice. The viewer then
// ends as it does after Q.
struct ReaderEnds {};

class Platform {
 public:
  virtual ~Platform() = default;
  // Shows the grid as it stands, then waits for a key without using the
  // processor. May throw ReaderEnds.
  virtual Key read_key(const CellGrid& grid) = 0;
  // Whether a key is ready, without taking it (also shows the grid). May throw
  // ReaderEnds.
  virtual bool key_waiting(const CellGrid& grid) = 0;
  // Shows the grid, then waits the given time.
  virtual void pause_ms(const CellGrid& grid, int ms) = 0;
  // The console bell.
  virtual void bell() = 0;
  // false for a monochrome display (no colours, or NO_COLOR set).
  virtual bool colour_display() const = 0;
};

}  // namespace tsc::viewer
