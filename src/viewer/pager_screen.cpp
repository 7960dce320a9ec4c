#include "viewer/pager_screen.h"

#include <string_view>

#include "viewer/screen/layout.h"
#include "viewer/screen/screen_primitives.h"
#include "viewer/screen/status_lines.h"
#include "viewer/screen/text_rows.h"

namespace tsc::viewer {

namespace {

// The hit's characters again, unchanged, in the highlight attribute; the
// columns outside the screen are left out.
void draw_hit_mark(ViewerContext& v) {
  const HitMark& mark = v.mark;
  if (mark.line == 0) return;
  ScreenState& s = v.screen;
  const int row = mark.line - v.top_line + kFirstTextRow;
  if (row < kFirstTextRow || row > kLastTextRow) return;
  for (int col = mark.first_col; col < mark.first_col + mark.length; ++col) {
    if (col < 1 || col > kScreenCols) continue;
    const char shown = static_cast<char>(char_at(s, col, row));
    write_at(s, col, row, s.highlight_attr, std::string_view(&shown, 1));
  }
}

}  // namespace

void redraw_pager_screen(ViewerContext& v) {
  // A mark whose line has left the screen would come back unmarked.
  const int row = v.mark.line - v.top_line + kFirstTextRow;
  if (row < kFirstTextRow || row > kLastTextRow) forget_hit_mark(v);
  redraw_status_lines(v.screen, v.store, v.top_line);
  redraw_text_area(v.screen, v.store, v.top_line, v.h_offset);
  draw_hit_mark(v);
}

void forget_hit_mark(ViewerContext& v) {
  v.mark = HitMark{};
}

}  // namespace tsc::viewer
