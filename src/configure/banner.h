#pragma once
// The banner at the top of the configuration program's screen: eleven rows
// from the top of a cleared screen, the questions (or the closing message)
// starting on row 12.

#include "shared/console.h"
#include "shared/pc_colour.h"

namespace tsc::configure {

// Light magenta: the banner's last colour, which the closing message keeps.
inline constexpr int kBannerEndColour = pc::kLightMagenta;

// Paints the banner at the cursor; the colour left set is kBannerEndColour.
void paint_banner(Console& console);

}  // namespace tsc::configure
