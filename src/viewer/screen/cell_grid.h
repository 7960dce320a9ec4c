#pragma once
// The viewer's video memory: 80 x 25 cells of a code page 437 character and a
// PC attribute byte, plus the cursor. Every drawing operation writes here; the
// terminal back end only ever reads it. Columns and rows count from 1.

#include <array>

#include "shared/cell.h"

namespace tsc::viewer {

// Cursor shape by start and end scan line, as the PC sets it: start 14, end 0
// is the hidden cursor.
struct CursorShape {
  int start_line = 14;
  int end_line = 0;
  bool visible() const { return start_line <= end_line; }
  bool operator==(const CursorShape&) const = default;
};

struct CellGrid {
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  std::array<Cell, kCols * kRows> cells{};
  int cursor_col = 1;
  int cursor_row = 1;
  CursorShape cursor_shape{};

  // Cells outside the screen are not there; writers keep within 1..80, 1..25.
  Cell& at(int col, int row) { return cells[(row - 1) * kCols + (col - 1)]; }
  const Cell& at(int col, int row) const { return cells[(row - 1) * kCols + (col - 1)]; }
  static bool on_screen(int col, int row) {
    return col >= 1 && col <= kCols && row >= 1 && row <= kRows;
  }
};

}  // namespace tsc::viewer
