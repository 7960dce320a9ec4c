#pragma once
// The drawing operations everything on the viewer's screen rests on. Columns
// 1..80, rows 1..25; texts are code page 437 bytes.

#include <cstdint>
#include <string_view>

#include "viewer/screen/screen_state.h"

namespace tsc::viewer {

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
