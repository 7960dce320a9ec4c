#pragma once
// Everything the viewer's screen layer keeps between calls: the video memory,
// the attributes of the active colour scheme, the display kind, the stack of
// saved windows and the keyboard layer's modes. The pager owns one of these for
// the whole run and hands it to every drawing, dialogue and input function.

#include <cstdint>
#include <vector>

#include "viewer/screen/cell_grid.h"

namespace tsc::viewer {

// What kind of display the reader has. A terminal with colours is always the
// EGA/VGA kind (3); there is no colour adapter without EGA (2) on a terminal.
inline constexpr int kMonochromeDisplay = 1;
inline constexpr int kEgaVgaDisplay = 3;

// A rectangle of the screen put aside by open_window, with the cursor as it was.
struct SavedWindow {
  int x1 = 1, y1 = 1, x2 = 1, y2 = 1;
  std::vector<Cell> cells;  // row by row, x1..x2 of each row y1..y2
  int cursor_col = 1;
  int cursor_row = 1;
  CursorShape cursor_shape{};
};

struct ScreenState {
  CellGrid grid;

  int display_kind = kEgaVgaDisplay;
  bool colour() const { return display_kind != kMonochromeDisplay; }
  // The line-input field's monochrome flag: the same display seen from the
  // keyboard layer (it picks the field colour and the cursor shape).
  bool monochrome() const { return display_kind == kMonochromeDisplay; }

  // The active colour scheme's three attributes.
  std::uint8_t normal_attr = 0x07;
  std::uint8_t emphasis_attr = 0x0E;
  std::uint8_t status_attr = 0x70;
  // Row 25's questions, prompts and notices.
  std::uint8_t prompt_attr = 0x1F;
  // A search hit.
  std::uint8_t highlight_attr = 0x30;
  // What write_at_cursor writes in, and the blank row a scroll brings in.
  std::uint8_t current_attr = 0x07;

  std::vector<SavedWindow> windows;

  // Keyboard layer: insert mode lasts from one field to the next.
  bool insert_mode = true;
};

}  // namespace tsc::viewer
