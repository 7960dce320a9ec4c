#include "configure/banner.h"

#include <string>
#include <string_view>

namespace tsc::configure {
namespace {

constexpr int kLightMagenta = kBannerEndColour;
constexpr int kYellow = 14;
constexpr int kMagenta = 5;
constexpr int kLightCyan = 11;

constexpr std::size_t kBannerWidth = 78;
constexpr std::size_t kShadeWidth = 79;
constexpr char kDarkShade = '\xB2';

constexpr std::string_view kTitle =
    "             BBS TALLYSCROLL v2.0 for WILDCAT 4.x BBS  Config Prog.           ";
constexpr std::string_view kPurposeLine =
    "   Sets up the list of the day's callers that your board shows after each call";
constexpr std::string_view kFilesLine =
    "   Writes BBSTSC.CFG and a ready-made POSTCALL.BAT into the current directory";

static_assert(kTitle.size() == kBannerWidth);
static_assert(kPurposeLine.size() <= kBannerWidth && kFilesLine.size() <= kBannerWidth);

// A row of the banner's width: the text, then blanks.
std::string padded(std::string_view text) {
  std::string row(text);
  row.append(kBannerWidth - row.size(), ' ');
  return row;
}

}  // namespace

void paint_banner(Console& console) {
  const std::string shade(kShadeWidth, kDarkShade);
  console.set_colour(kLightMagenta);
  console.write_line("");
  console.write_line(shade);
  console.set_colour(kYellow);
  console.write_line("");
  console.write_line(kTitle);
  console.write_line("");
  console.set_colour(kMagenta);
  console.write_line(padded(kPurposeLine));
  console.write_line(padded(""));
  console.set_colour(kLightCyan);
  console.write_line(padded(kFilesLine));
  console.write_line(padded(""));
  console.set_colour(kLightMagenta);
  console.write_line(shade);
  console.write_line("");
}

}  // namespace tsc::configure
