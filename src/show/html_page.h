#pragma once
// The screen as one self-contained web page for the board's site: a grid of
// 80-column screens in the PC's colours, scaled down to fit a phone's width,
// no scripts, nothing fetched.

#include <string>
#include <string_view>

#include "show/screen_model.h"

namespace tsc::show {

// The grid's geometry in CSS pixels in a window of at least 816 pixels, the
// same in every browser: the first screen's top left cell stands
// kPageMarginPx from the top left of the page, and each cleared screen starts
// kScreenGapPx below the one before it. In a narrower window every cell
// shrinks in the same measure, so the grid just fits between the margins.
constexpr int kCellWidthPx = 10;
constexpr int kCellHeightPx = 20;
constexpr int kPageMarginPx = 8;
constexpr int kScreenGapPx = 20;

// The page for the screen, titled `title` (code page 437 bytes, shown as their
// glyphs). Every byte of the display file reaches the page as text, escaped,
// so nothing in the file can become markup. With `refresh_seconds` above 0
// the page asks the browser to load it again after that many seconds.
std::string html_page(const ScreenModel& screen, std::string_view title, int refresh_seconds = 0);

}  // namespace tsc::show
