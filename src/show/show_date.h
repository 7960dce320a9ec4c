#pragma once
// The date the board puts in place of "@DATE@": MM/DD/YY.

#include <ctime>
#include <string>
#include <string_view>

namespace tsc::show {

// The date as MM/DD/YY.
std::string board_date(const std::tm& date);
// Today by the local clock, as MM/DD/YY.
std::string today_board_date();
// Whether the text is a date as MM/DD/YY: month 01 to 12, day 01 to 31.
bool is_board_date(std::string_view text);

}  // namespace tsc::show
