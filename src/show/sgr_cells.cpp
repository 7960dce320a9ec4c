/*
 * Walks the rows between two positions and spells them out through the given functions, with a
 * colour sequence only where the attribute changes. Ranges that share a boundary write each cell
 * once.
 */
#include "show/sgr_cells.h"

#include <algorithm>

#include "shared/pc_colour.h"

namespace tsc::show {

void append_sgr_cells(std::string& out, const ScreenModel& screen, Position from, Position to,
                      const SgrSpelling& spelling) {
  // -1: the reader's own default colours, set by no sequence of ours.
  int current = -1;
  for (std::size_t r = from.row; r < screen.rows.size() && r <= to.row; ++r) {
    bool last = r == to.row;
    // Nothing of this row is due yet, not even its page start; the range that begins here writes
    // both.
    if (last && to.column == 0) break;
    const std::vector<Cell>& cells = screen.rows[r].cells;
    std::size_t first = r == from.row ? from.column : 0;
    std::size_t end = last ? std::min(to.column, cells.size()) : cells.size();
    // A range that resumes inside a row must not clear what it continues.
    if (first == 0 && starts_cleared_screen(screen, r)) out += spelling.page_start;
    for (std::size_t c = first; c < end; ++c) {
      if (spelling.attribute != nullptr && current != cells[c].attr) {
        out += spelling.attribute(cells[c].attr);
        current = cells[c].attr;
      }
      spelling.glyph(out, cells[c].ch);
    }
    // A row cut short gets no reset or line end, since the next range goes on with it.
    if (last) break;
    if (current != -1) out += sgr_reset();
    current = -1;
    out += spelling.line_end;
  }
}

}  // namespace tsc::show
