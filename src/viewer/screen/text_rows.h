#pragma once
// The text area, rows 2..24: manual lines painted with the left margin, the
// horizontal offset, TABs, fragments and emphasis.

#include "viewer/screen/screen.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {

// Draws manual line `line` into screen row `row`, shifted left by h_offset
// columns (left margin included). A switch-on code turns the rest of the row,
// blank fill included, to the emphasis attribute; a switch-off code back to
// normal. An item that would cross column 80 ends the row. A line outside the
// manual is a blank row.
void paint_text_row(ScreenState& s, const ManualStore& store, int line, int row, int h_offset = 0);
// Rows 2..24 with lines top_line .. top_line + 22.
void redraw_text_area(ScreenState& s, const ManualStore& store, int top_line, int h_offset = 0);

enum class ScrollDirection {
  up,    // row 2 is lost, row 24 comes in blank
  down,  // row 24 is lost, row 2 comes in blank
};
// Moves rows 2..24 one row as a block; the new row is blank in the current
// writing attribute, for the caller to paint.
void scroll_text_area(ScreenState& s, ScrollDirection direction);

}  // namespace tsc::viewer
