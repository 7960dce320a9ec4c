#pragma once
// The bytes that bring the reader's terminal from the screen it shows to the
// next one. Only cells that changed are written; when the text area has moved
// by whole rows (a line up or down, a page), the terminal moves them itself,
// in a scrolling region or by deleting and inserting rows, and only the rows
// that came in are written. Colours change only where they must; blanks are
// erased where the terminal erases in the viewer's colours, and repeated
// where it repeats. The cursor is hidden before anything moves and shown only
// where the screen has it; a terminal that cannot hide it gets it parked at
// the start of row 25. Nothing is drawn outside the 80 x 25 area, and on a
// terminal that wraps or scrolls as soon as its last column is written, that
// column is written without it.
//
// Nothing here talks to the terminal: its sequences come from TerminalCodes
// and the bytes go out as a string. This is the one place that decides what
// the viewer's terminal is sent, from its start to its end.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/screen/cell_grid.h"
#include "viewer/terminal/terminfo_codes.h"

namespace tsc::viewer {

class TerminalWriter {
 public:
  // Rows first_scroll_row..last_scroll_row may move as a block.
  TerminalWriter(const TerminalCodes& codes, int first_scroll_row, int last_scroll_row);

  // The terminal's size in columns and rows; a new size forgets the screen.
  void set_size(int cols, int rows);

  // Full-screen mode: the terminal's own screen put aside where it has one,
  // the keypad in the mode its key sequences are described in.
  std::string enter() const;
  // The bytes that show grid, and the cursor where it stands when it is
  // visible.
  std::string update(const CellGrid& grid);
  // A terminal too small for the screen: the text alone at the top left of a
  // screen cleared in the terminal's own colours. The next update clears it.
  std::string notice(std::string_view text);
  // The console bell.
  std::string bell() const { return codes_->bel.empty() ? std::string("\a") : codes_->bel; }
  // What leaving sends, whatever the writer knows: the whole screen as the
  // scrolling region, the attributes off, the screen cleared in the
  // terminal's own colours, the cursor at the start of the last row and shown,
  // the keypad and the terminal's own screen back. Also for a signal handler.
  std::string leave() const;
  // leave(), after which the writer knows nothing of the screen.
  std::string release();
  // leave()'s bytes went out from elsewhere (a signal handler): as after
  // release().
  void after_leave();
  // The terminal shows something else now: the next update clears it and
  // writes every cell.
  void forget();

 private:
  static constexpr int kCols = CellGrid::kCols;
  static constexpr int kCells = CellGrid::kCols * CellGrid::kRows;
  static int index_of(int col, int row) { return (row - 1) * kCols + (col - 1); }

  bool row_matches(const CellGrid& grid, int row, int shown_row) const;
  std::vector<int> likely_shifts(const CellGrid& grid) const;
  static bool uniform_row(const CellGrid& grid, int row);
  bool scroll_rows(std::string& out, const CellGrid& grid, int shift);
  bool move_rows_by_lines(std::string& out, int shift);
  void shift_known_rows(int shift, std::uint8_t fill, bool filled);
  std::uint8_t fill_for(const CellGrid& grid, int shift) const;
  bool fill_shows(std::uint8_t attr) const;
  void write_rows(std::string& out, const CellGrid& grid);
  void write_row(std::string& out, const CellGrid& grid, int row);
  bool write_run(std::string& out, const CellGrid& grid, int col, int row, int last_col);
  void write_cell(std::string& out, const CellGrid& grid, int col, int row);
  void write_last_cell(std::string& out, const CellGrid& grid, int row);
  bool wraps_at_end(int row) const;
  int erasable_tail(const CellGrid& grid, int row) const;
  std::string erase_from(int col) const;
  void rewrite_gap(std::string& out, const CellGrid& grid, int col, int row);
  void place_cursor(std::string& out, const CellGrid& grid);
  void hide_cursor(std::string& out);
  void go(std::string& out, int col, int row);
  std::string cheapest_move(int col, int row) const;
  void set_style(std::string& out, std::uint8_t attr);
  void plain_style(std::string& out);
  bool erases_in(std::uint8_t attr) const;
  const std::string& shown_glyph(const Cell& cell) const;
  void mark(int col, int row, const Cell& cell);
  void after_writing(int col);
  std::string clear_screen() const;

  const TerminalCodes* codes_;
  int first_scroll_row_;
  int last_scroll_row_;
  int cols_ = CellGrid::kCols;
  int rows_ = CellGrid::kRows;

  // What the terminal shows, cell by cell, where that is known.
  std::array<Cell, kCells> shown_{};
  std::array<bool, kCells> known_{};
  bool cleared_ = false;  // false: the next update starts with a clear
  // The cursor, 0 where not known (a column is not known after the last one
  // was written, where the terminal may be about to wrap).
  int col_ = 0;
  int row_ = 0;
  // The attributes in force: a PC attribute's, the terminal's plain ones
  // (plain_), or not known (neither).
  bool style_known_ = false;
  bool plain_ = false;
  std::uint8_t style_attr_ = 0;
  bool region_set_ = false;
  bool cursor_shown_ = true;  // the terminal shows its cursor (or may)
};

}  // namespace tsc::viewer
