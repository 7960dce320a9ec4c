#pragma once
// The pager: the screen it draws from the view alone (the title and status
// lines, the 23 text rows at top_line and h_offset, the mark on a search hit
// while its line stays in view), and its keys: paging and scrolling through
// the manual, shifting it sideways, the colour key, and the keys that hand
// over to the information box, the section menu, the search, printing and
// file output. A key changes the view; the screen is drawn from the view
// before the next key is awaited, and the menu, the search and the output
// commands draw it when they hand back.

#include <cstdint>

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// Rows 1 and 25, then the text area with the hit mark: the whole pager screen.
void redraw_pager_screen(ViewerContext& v);

// The mark of a search hit goes when the text area is drawn afresh from
// another place in the manual or with other colours; it stays while the view
// only moves by single lines and the line stays on the screen.
void forget_hit_mark(ViewerContext& v);

// Lines a page key moves: one line of the old screen stays in view.
inline constexpr int kPageStep = 22;
// The most the view shifts sideways is 193 columns (TAB from 185); the arrow
// stops at 186.
inline constexpr int kLastShiftable = 185;

// One line further down, while the last line is still below the screen.
void line_down(ViewerContext& v);

// The first screen after start-up: the section menu when the manual names two
// or more sections, else the pager screen at line 1.
void show_first_screen(ViewerContext& v);

// Reads and acts on the reader's keys until Q, or a yes to the quit question
// that Esc asks, drawing the pager screen before each.
void run_key_loop(ViewerContext& v);

}  // namespace tsc::viewer
