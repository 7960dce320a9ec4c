#pragma once
// The reader's search through the manual: F asks for a text and whether to
// search the whole manual or the section on screen, R looks for the same text
// further on. A hit is brought onto the screen with the matched characters
// marked; a search that finds nothing says so on the status line.

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// A new search (v.search.repeat clear) or a repeat search (v.search.repeat
// set, which skips the questions and goes on after the last hit, within the
// line range as it stands). Moves top_line only on a hit; ends with the
// status lines drawn again.
void run_search(ViewerContext& v);

// The progress figure at line L of a scan of the range: the part of the range
// before L in whole percent, halves rounded up. Lines before the range's first
// line show 0.
int search_percentage(int line, LineRange range);

}  // namespace tsc::viewer
