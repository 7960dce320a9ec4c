#pragma once
// The bytes that bring the reader's terminal from the screen it shows to the
// next one. Only cells that changed are written; when the text area has moved
// by whole rows (a line up or down), the terminal scrolls it in a scrolling
// region and only the rows that came in are written. Colours change only where
// they must, and a row that ends in blanks of one colour is finished with an
// erase to its end. Nothing here talks to the terminal: the terminal's own
// sequences come in through TerminalCodes, and the bytes go out as a string.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/screen/cell_grid.h"
#include "viewer/terminal/terminfo_codes.h"

namespace tsc::viewer {

class TerminalWriter {
 public:
  // Rows first_scroll_row..last_scroll_row may move as a block.
  TerminalWriter(const TerminalCodes& codes, int first_scroll_row, int last_scroll_row);

  // The bytes that show grid: its cells, and the cursor where it stands when
  // it is visible (showing or hiding it is the caller's).
  std::string update(const CellGrid& grid);
  // The terminal shows something else now (it was cleared, resized or showed
  // a notice): the next update clears it and writes every cell.
  void forget();
  // The scrolling region back to the whole screen of `rows` rows, when it was
  // narrowed; the writer then forgets the screen.
  std::string release(int rows);

 private:
  static constexpr int kCells = CellGrid::kCols * CellGrid::kRows;
  static int index_of(int col, int row) { return (row - 1) * CellGrid::kCols + (col - 1); }

  bool row_matches(const CellGrid& grid, int row, int shown_row) const;
  std::vector<int> likely_shifts(const CellGrid& grid) const;
  static bool uniform_row(const CellGrid& grid, int row);
  bool scroll_rows(std::string& out, const CellGrid& grid, int shift);
  void write_rows(std::string& out, const CellGrid& grid);
  void write_row(std::string& out, const CellGrid& grid, int row);
  int erasable_tail(const CellGrid& grid, int row) const;
  void rewrite_gap(std::string& out, const CellGrid& grid, int col, int row);
  void go(std::string& out, int col, int row);
  void set_style(std::string& out, std::uint8_t attr);
  bool erases_in(std::uint8_t attr) const;
  const std::string& shown_glyph(const Cell& cell) const;

  const TerminalCodes* codes_;
  int first_scroll_row_;
  int last_scroll_row_;

  // What the terminal shows, cell by cell, where that is known.
  std::array<Cell, kCells> shown_{};
  std::array<bool, kCells> known_{};
  bool cleared_ = false;  // false: the next update starts with a clear
  // The cursor, 0 when not known.
  int col_ = 0;
  int row_ = 0;
  bool style_known_ = false;
  std::uint8_t style_attr_ = 0;
  bool region_set_ = false;
};

}  // namespace tsc::viewer
