/*
 * Redraws the text area from the context's top_line, either alone or after the title and status
 * lines.
 */
#include "viewer/pager_view.h"

#include "viewer/screen/status_lines.h"
#include "viewer/screen/text_rows.h"

namespace tsc::viewer {

void redraw_view(ViewerContext& v) {
  redraw_text_area(v.screen, v.store, v.top_line);
}

void redraw_pager_screen(ViewerContext& v) {
  redraw_status_lines(v.screen, v.store, v.top_line);
  redraw_view(v);
}

}  // namespace tsc::viewer
