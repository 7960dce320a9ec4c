/*
 * Paints manual lines into the cell grid row by row, and moves rows already drawn as a block. A
 * row is built left to right: blanks for the margin, then the line's items, then blanks to the
 * last column, so that old cells are overwritten. Redrawing runs every text row through that one
 * routine, while scrolling only copies cells and leaves the new row to a later paint.
 */
#include "viewer/screen/text_rows.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "viewer/screen/screen.h"

namespace tsc::viewer {

namespace {

constexpr int kCols = CellGrid::kCols;

void blanks(ScreenState& s, int from_col, int to_col, int row, std::uint8_t attr) {
  // A margin of 0 or a row filled to column 80 gives an empty span, such as 81..80, and nothing is
  // drawn.
  if (from_col > to_col) return;
  fill_rect(s, from_col, row, to_col, row, attr, ' ');
}

bool is_fragment_byte(const ManualStore& store, unsigned char b) {
  return store.fragments_on() && b >= 127 && b <= 254;
}

}  // namespace

void paint_text_row(ScreenState& s, const ManualStore& store, int line, int row, int h_offset) {
  std::uint8_t attr = s.normal_attr;
  // Tested before the cast to 16 bits below, which could wrap a number out of range onto another
  // line.
  if (line < 1 || line > store.line_count()) {
    blanks(s, 1, kCols, row, attr);
    return;
  }
  const std::string_view bytes = store.line_bytes(static_cast<std::uint16_t>(line));
  const int h = h_offset;
  const int margin = store.left_margin();
  std::size_t next = 0;
  int col = 0;  // not set yet

  // Items are dropped until their widths, margin included, reach h. With margin 2, h 5 and a first
  // item 8 wide, used becomes 10 and col 6, so columns 1 to 5 stay blank.
  if (h > 0) {
    int used = margin;
    while (next < bytes.size() && used < h) {
      used += store.item_width(static_cast<unsigned char>(bytes[next]));
      ++next;
    }
    if (next == bytes.size()) {
      blanks(s, 1, kCols, row, attr);
      return;
    }
    // The blanks stand for the visible part of an item that crosses the
    // left edge.
    col = used - h + 1;
    blanks(s, 1, std::min(col - 1, kCols), row, attr);
  }
  blanks(s, 1, std::min(margin, kCols), row, attr);
  if (col == 0) col = margin + 1;

  for (; next < bytes.size(); ++next) {
    const auto b = static_cast<unsigned char>(bytes[next]);
    if (is_markup_code(b)) {
      attr = is_switch_on_code(b) ? s.emphasis_attr : s.normal_attr;
      continue;
    }
    if (b == kHiddenMarker) continue;
    const int width = store.item_width(b);
    // An item 5 wide at column 77 would end at 81, so the loop stops and the final fill starts at
    // 77.
    if (col + width - 1 > kCols) break;
    if (b == kTab) {
      blanks(s, col, col + width - 1, row, attr);
    } else if (is_fragment_byte(store, b)) {
      write_at(s, col, row, attr, store.fragment(b));
    } else {
      write_at(s, col, row, attr, std::string_view(&bytes[next], 1));
    }
    col += width;
  }
  blanks(s, col, kCols, row, attr);
}

void redraw_text_area(ScreenState& s, const ManualStore& store, int top_line, int h_offset) {
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    paint_text_row(s, store, top_line + row - kFirstTextRow, row, h_offset);
  }
}

void scroll_text_area(ScreenState& s, ScrollDirection direction) {
  CellGrid& g = s.grid;
  if (direction == ScrollDirection::up) {
    // Copying from the top down reads each row before it is overwritten; the other order would
    // repeat the last row everywhere. Scrolling down runs from the bottom for the same reason.
    for (int row = kFirstTextRow; row < kLastTextRow; ++row) {
      for (int col = 1; col <= kCols; ++col) g.at(col, row) = g.at(col, row + 1);
    }
    blanks(s, 1, kCols, kLastTextRow, s.current_attr);
    return;
  }
  for (int row = kLastTextRow; row > kFirstTextRow; --row) {
    for (int col = 1; col <= kCols; ++col) g.at(col, row) = g.at(col, row - 1);
  }
  blanks(s, 1, kCols, kFirstTextRow, s.current_attr);
}

}  // namespace tsc::viewer
