#pragma once
// The pager's text area as the view stands: what the menu, the search and the
// output operations redraw after they have moved or covered it.

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// Rows 2..24 with lines top_line .. top_line + 22.
void redraw_view(ViewerContext& v);
// Rows 1 and 25, then the text area: the whole pager screen.
void redraw_pager_screen(ViewerContext& v);

}  // namespace tsc::viewer
