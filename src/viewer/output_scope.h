#pragma once
// The question that picks which lines a print run or a file output takes: the
// whole manual, the section of the top line, or the lines on the screen.

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// Asks " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S "
// on row 25 and sets ctx.line_range from the answer. Returns false when the
// reader pressed Esc; the line range is then left as it was.
bool ask_output_scope(ViewerContext& ctx);

}  // namespace tsc::viewer
