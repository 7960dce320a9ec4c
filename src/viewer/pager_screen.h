#pragma once
// The pager's screen, built from the view alone: the title and status lines,
// the 23 text rows at top_line and h_offset, and the mark on a search hit while
// its line stays in view. The pager draws it before it waits for each key; the
// menu, the search and the output commands draw it when they hand back.

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// Rows 1 and 25, then the text area with the hit mark: the whole pager screen.
void redraw_pager_screen(ViewerContext& v);

// The mark of a search hit goes when the text area is drawn afresh from
// another place in the manual or with other colours; it stays while the view
// only moves by single lines and the line stays on the screen.
void forget_hit_mark(ViewerContext& v);

}  // namespace tsc::viewer
