#pragma once
// Printing the manual, or a part of it, on LPT1 (the P key of the pager): the
// printer check, the printer kind, the scope, the page length and the pause
// question, then the pages with their numbered headers.

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// One print run to *ctx.printer; with no printer it only reports "Printer not
// ready". Returns with the status lines redrawn.
void run_print(ViewerContext& ctx);

}  // namespace tsc::viewer
