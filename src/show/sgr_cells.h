#pragma once
// The screen as a stream of text and SGR colour sequences, the form both a
// terminal and an ANSI art file take; the two differ only in how they spell
// an attribute, a glyph and a line end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "show/screen_model.h"

namespace tsc::show {

struct Position {
  std::size_t row = 0;
  std::size_t column = 0;
};

struct SgrSpelling {
  // The sequence that selects an attribute; null writes no colours at all.
  std::string (*attribute)(std::uint8_t attr) = nullptr;
  void (*glyph)(std::string& out, unsigned char ch) = nullptr;
  const char* line_end = "\n";
  // Written before a row that stands on a freshly cleared screen.
  const char* page_start = "";
};

// Appends the cells from `from` up to, not including, `to`. Each row that ends
// inside the range ends with the colours put back to the reader's default and
// the line end, so no background runs on past the row. The first cell written
// always selects its attribute: whatever stood on the screen before is not
// relied on.
void append_sgr_cells(std::string& out, const ScreenModel& screen, Position from, Position to,
                      const SgrSpelling& spelling);

// The position after the last row.
inline Position end_of(const ScreenModel& screen) {
  return {screen.rows.size(), 0};
}

}  // namespace tsc::show
