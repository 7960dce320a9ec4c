#pragma once
// The screen as one self-contained web page for the board's site: a fixed grid
// of 80-column screens in the PC's colours, no scripts, nothing fetched.

#include <string>
#include <string_view>

#include "show/screen_model.h"

namespace tsc::show {

// The grid's geometry in CSS pixels, fixed so the page looks the same in every
// browser: the first screen's top left cell stands kPageMarginPx from the top
// left of the page, and each cleared screen starts kScreenGapPx below the one
// before it.
constexpr int kCellWidthPx = 10;
constexpr int kCellHeightPx = 20;
constexpr int kPageMarginPx = 8;
constexpr int kScreenGapPx = 20;

// The page for the screen, titled `title` (code page 437 bytes, shown as their
// glyphs). Every byte of the display file reaches the page as text, escaped,
// so nothing in the file can become markup.
std::string html_page(const ScreenModel& screen, std::string_view title);

}  // namespace tsc::show
