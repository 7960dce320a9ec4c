/*
 * Writes a fixed banner to the console from top to bottom, changing the colour between groups of
 * rows. It neither clears the screen nor moves the cursor first.
 */
#include "configure/banner.h"

#include <string>
#include <string_view>

#include "shared/banner_geometry.h"
#include "shared/pc_colour.h"

namespace tsc::configure {
namespace {

using pc::kLightCyan;
using pc::kLightMagenta;
using pc::kMagenta;
using pc::kYellow;

constexpr std::string_view kTitle =
    "             BBS TALLYSCROLL v2.0 for WILDCAT 4.x BBS  Config Prog.           ";
constexpr std::string_view kPurposeLine =
    "   Sets up the list of the day's callers that your board shows after each call";
constexpr std::string_view kFilesLine =
    "   Writes BBSTSC.CFG and a ready-made POSTCALL.BAT into the current directory";

// The title is written without banner_row, so it must fill the width by itself; the other two need
// only fit.
static_assert(kTitle.size() == kBannerWidth);
static_assert(kPurposeLine.size() <= kBannerWidth && kFilesLine.size() <= kBannerWidth);

}  // namespace

// Each colour holds until the next set_colour, so the order of calls matters, and the last one
// stays set for the caller's own lines.
void paint_banner(Console& console) {
  const std::string shade = banner_rule();
  console.set_colour(kLightMagenta);
  console.write_line("");
  console.write_line(shade);
  console.set_colour(kYellow);
  console.write_line("");
  console.write_line(kTitle);
  console.write_line("");
  console.set_colour(kMagenta);
  console.write_line(banner_row(kPurposeLine));
  console.write_line(banner_row(""));
  console.set_colour(kLightCyan);
  console.write_line(banner_row(kFilesLine));
  console.write_line(banner_row(""));
  console.set_colour(kLightMagenta);
  console.write_line(shade);
  console.write_line("");
}

}  // namespace tsc::configure
