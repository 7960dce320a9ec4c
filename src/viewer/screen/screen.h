#pragma once
// The viewer's screen: where things are on its 80 x 25 cells (the title line
// on top, the 23 rows of manual text, and row 25, which holds the status line
// and every question, prompt and notice), everything the screen layer keeps
// between calls, and the drawing operations everything on it rests on.
// Columns 1..80, rows 1..25; texts are code page 437 bytes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "viewer/screen/cell_grid.h"

namespace tsc::viewer {

inline constexpr int kScreenCols = CellGrid::kCols;
inline constexpr int kScreenRows = CellGrid::kRows;

inline constexpr int kTitleRow = 1;
inline constexpr int kFirstTextRow = 2;
inline constexpr int kLastTextRow = 24;
inline constexpr int kTextRows = kLastTextRow - kFirstTextRow + 1;
inline constexpr int kStatusRow = 25;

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

// Everything the viewer's screen layer keeps between calls: the video memory,
// the attributes of the active colour scheme, the display kind, the stack of
// saved windows and the keyboard layer's modes. The pager owns one of these for
// the whole run and hands it to every drawing, dialogue and input function.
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

// Frame styles of draw_frame and open_window; any other value is the character
// drawn on every frame cell.
inline constexpr int kFrameBlank = 0;
inline constexpr int kFrameSingle = 1;
inline constexpr int kFrameDouble = 2;
inline constexpr int kFrameDoubleVertical = 3;
inline constexpr int kFrameDoubleHorizontal = 4;

// Writes the characters with the attribute from the cell on, to the right. Like
// video memory, a text that runs past column 80 goes on at column 1 of the next
// row; nothing is written outside the screen. The cursor does not move.
void write_at(ScreenState& s, int col, int row, std::uint8_t attr, std::string_view text);
// Writes at the cursor in the current writing attribute; the cursor moves right
// by the text's length.
void write_at_cursor(ScreenState& s, std::string_view text);
// A text narrower than left..right is centred in it (an odd blank goes right);
// a text as wide or wider starts at left.
void write_centred(ScreenState& s, int left, int right, int row, std::uint8_t attr,
                   std::string_view text);
void fill_rect(ScreenState& s, int x1, int y1, int x2, int y2, std::uint8_t attr, unsigned char ch);
void draw_frame(ScreenState& s, int x1, int y1, int x2, int y2, std::uint8_t attr, int style);

// Saves the rectangle with the cursor position and shape, blanks it in the
// attribute and draws the frame one column in on the left and the right.
void open_window(ScreenState& s, int x1, int y1, int x2, int y2, std::uint8_t attr, int style);
// Puts back the newest saved window; nothing happens when none is open.
void close_window(ScreenState& s);

// The character shown in a cell (a blank outside the screen).
unsigned char char_at(const ScreenState& s, int col, int row);

struct CursorPosition {
  int col = 1;
  int row = 1;
  bool operator==(const CursorPosition&) const = default;
};
void go_to(ScreenState& s, int col, int row);
CursorPosition where(const ScreenState& s);

// The low two-line cursor: scan lines 6..7 on a colour display, 12..13 on a
// monochrome one. Off is start line 14, end line 0.
void cursor_on(ScreenState& s);
void cursor_off(ScreenState& s);

}  // namespace tsc::viewer
