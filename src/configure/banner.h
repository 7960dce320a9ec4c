#pragma once
// The banner at the top of the configuration program's screen: eleven rows
// from the top of a cleared screen, the questions (or the closing message)
// starting on row 12.

#include "shared/console.h"

namespace tsc::configure {

// Paints the banner at the cursor; the colour left set is light magenta.
void paint_banner(Console& console);

}  // namespace tsc::configure
