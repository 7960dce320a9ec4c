/*
 * Draws into the cell grid held in ScreenState; nothing here reaches the terminal, which gets the
 * grid when the platform is asked for a key or a pause. Text writes treat the grid as one linear
 * run of cells, while fills, frames and restored windows go cell by cell through put, which clips
 * them to the screen. Windows form a stack: opening one saves what it covers and closing one
 * restores the newest, so overlapping windows must be closed in reverse order.
 */
#include "viewer/screen/screen.h"

#include <utility>

namespace tsc::viewer {

namespace {

struct FrameChars {
  unsigned char top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

// The numbers are code page 437 line-drawing characters. A style outside 0..4 is itself the
// character, so 42 gives a frame of asterisks.
FrameChars frame_chars(int style) {
  switch (style) {
    case kFrameBlank:
      return {' ', ' ', ' ', ' ', ' ', ' '};
    case kFrameSingle:
      return {218, 191, 192, 217, 196, 179};
    case kFrameDouble:
      return {201, 187, 200, 188, 205, 186};
    case kFrameDoubleVertical:
      return {214, 183, 211, 189, 196, 186};
    case kFrameDoubleHorizontal:
      return {213, 184, 212, 190, 205, 179};
  }
  const auto ch = static_cast<unsigned char>(style);
  return {ch, ch, ch, ch, ch, ch};
}

void put(ScreenState& s, int col, int row, std::uint8_t attr, unsigned char ch) {
  if (!CellGrid::on_screen(col, row)) return;
  s.grid.at(col, row) = Cell{ch, attr};
}

}  // namespace

void write_at(ScreenState& s, int col, int row, std::uint8_t attr, std::string_view text) {
  constexpr int kCells = CellGrid::kCols * CellGrid::kRows;
  // Cells are numbered from 0, row by row: column 80 of row 1 is 79, and the next character gets
  // 80, column 1 of row 2.
  int index = (row - 1) * CellGrid::kCols + (col - 1);
  for (const char c : text) {
    if (index >= kCells) return;
    // Characters before the first cell are skipped but still counted, so the rest of the text
    // keeps its place.
    if (index >= 0) s.grid.cells[index] = Cell{static_cast<unsigned char>(c), attr};
    ++index;
  }
}

void write_at_cursor(ScreenState& s, std::string_view text) {
  write_at(s, s.grid.cursor_col, s.grid.cursor_row, s.current_attr, text);
  // The column is not wrapped at 80. Column 85 of row 1 still works for the next write, whose
  // linear index 84 is column 5 of row 2.
  s.grid.cursor_col += static_cast<int>(text.size());
}

void write_centred(ScreenState& s, int left, int right, int row, std::uint8_t attr,
                   std::string_view text) {
  const int width = right - left + 1;
  const int length = static_cast<int>(text.size());
  // Four characters in columns 10..70 leave 57 blanks: 28 go left, so the text starts at column
  // 38, and 29 go right.
  const int start = length < width ? left + (width - length) / 2 : left;
  write_at(s, start, row, attr, text);
}

void fill_rect(ScreenState& s, int x1, int y1, int x2, int y2, std::uint8_t attr,
               unsigned char ch) {
  for (int row = y1; row <= y2; ++row) {
    for (int col = x1; col <= x2; ++col) put(s, col, row, attr, ch);
  }
}

void draw_frame(ScreenState& s, int x1, int y1, int x2, int y2, std::uint8_t attr, int style) {
  const FrameChars f = frame_chars(style);
  for (int col = x1 + 1; col < x2; ++col) {
    put(s, col, y1, attr, f.horizontal);
    put(s, col, y2, attr, f.horizontal);
  }
  for (int row = y1 + 1; row < y2; ++row) {
    put(s, x1, row, attr, f.vertical);
    put(s, x2, row, attr, f.vertical);
  }
  // The corners come last because the loops above leave them out.
  put(s, x1, y1, attr, f.top_left);
  put(s, x2, y1, attr, f.top_right);
  put(s, x1, y2, attr, f.bottom_left);
  put(s, x2, y2, attr, f.bottom_right);
}

void open_window(ScreenState& s, int x1, int y1, int x2, int y2, std::uint8_t attr, int style) {
  SavedWindow saved{x1, y1, x2, y2, {}, s.grid.cursor_col, s.grid.cursor_row, s.grid.cursor_shape};
  for (int row = y1; row <= y2; ++row) {
    for (int col = x1; col <= x2; ++col) {
      // Cells off the screen are saved as placeholders, so the count matches the rectangle that
      // close_window walks through.
      saved.cells.push_back(CellGrid::on_screen(col, row) ? s.grid.at(col, row) : Cell{});
    }
  }
  s.windows.push_back(std::move(saved));
  // Blanking has to follow the save, or the covered cells would be lost.
  fill_rect(s, x1, y1, x2, y2, attr, ' ');
  draw_frame(s, x1 + 1, y1, x2 - 1, y2, attr, style);
}

void close_window(ScreenState& s) {
  if (s.windows.empty()) return;
  // The window is moved out first because pop_back destroys the stack's element.
  const SavedWindow saved = std::move(s.windows.back());
  s.windows.pop_back();
  std::size_t i = 0;
  for (int row = saved.y1; row <= saved.y2; ++row) {
    for (int col = saved.x1; col <= saved.x2; ++col) {
      // The index runs in the order open_window saved the cells, row by row; both loops must
      // change together.
      const Cell cell = saved.cells[i++];
      put(s, col, row, cell.attr, cell.ch);
    }
  }
  s.grid.cursor_col = saved.cursor_col;
  s.grid.cursor_row = saved.cursor_row;
  s.grid.cursor_shape = saved.cursor_shape;
}

unsigned char char_at(const ScreenState& s, int col, int row) {
  // Tested before the lookup, so an outside position never indexes the grid.
  if (!CellGrid::on_screen(col, row)) return ' ';
  return s.grid.at(col, row).ch;
}

void go_to(ScreenState& s, int col, int row) {
  s.grid.cursor_col = col;
  s.grid.cursor_row = row;
}

CursorPosition where(const ScreenState& s) {
  return {s.grid.cursor_col, s.grid.cursor_row};
}

void cursor_on(ScreenState& s) {
  s.grid.cursor_shape = s.monochrome() ? CursorShape{12, 13} : CursorShape{6, 7};
}

void cursor_off(ScreenState& s) {
  // A start line below the end line is the text-mode way to hide the cursor; its position is kept.
  s.grid.cursor_shape = CursorShape{14, 0};
}

}  // namespace tsc::viewer
