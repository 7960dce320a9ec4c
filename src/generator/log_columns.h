#pragma once
// Column work on a line of the activity log: the line buffer's columns are
// numbered from 1, and a text's position is the column where it first starts
// (0 when the line does not hold it).

#include <cstddef>
#include <string_view>

namespace tsc::generator {

// The column where `text` first starts in `line`, or 0.
std::size_t position_of(std::string_view line, std::string_view text);

inline bool holds(std::string_view line, std::string_view text) {
  return position_of(line, text) != 0;
}

// `count` characters from column `column`, shortened to what the line has left;
// empty when the column lies beyond the line.
std::string_view take_columns(std::string_view line, std::size_t column, std::size_t count);

// The number that columns k and k+1 begin with, blanks skipped; 0 when they
// hold no number ("14" is 14, "09" is 9, "7:" is 7).
float two_column_value(std::string_view line, std::size_t k);

// The minutes since midnight of a line that starts with a time "HH:MM".
float minute_of_line(std::string_view line);

}  // namespace tsc::generator
