#pragma once
// Saving the manual, one section or the screen's lines as a plain text file
// (the T key of the pager).

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// Asks the scope and the file name (offering the last one), asks before an
// existing file is overwritten, and writes the lines with CR LF line ends and
// the markup codes as "<" and ">". Returns with the status lines redrawn.
void run_send_to_file(ViewerContext& ctx);

}  // namespace tsc::viewer
