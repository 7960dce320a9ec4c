/*
 * Turns fixed columns of a log line into positions, pieces of text and numbers, with
 * minute_of_line resting on two_column_value and that on take_columns.
 */
#include "generator/log_columns.h"

#include <cstring>

#include "shared/text_items.h"

namespace tsc::generator {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::size_t position_of(std::string_view line, std::string_view text) {
  // An empty text counts as not held, where memmem would match it at the start.
  if (text.empty() || text.size() > line.size()) return 0;
  const void* hit = memmem(line.data(), line.size(), text.data(), text.size());
  if (hit == nullptr) return 0;
  return static_cast<std::size_t>(static_cast<const char*>(hit) - line.data()) + 1;
}

std::string_view take_columns(std::string_view line, std::size_t column, std::size_t count) {
  if (column < 1 || column > line.size()) return {};
  return line.substr(column - 1, count);
}

float two_column_value(std::string_view line, std::size_t k) {
  std::string_view pair = take_columns(line, k, 2);
  // The usual case, two digits of a time, without the general number reader.
  if (pair.size() == 2 && is_digit(pair[0]) && is_digit(pair[1])) {
    return static_cast<float>((pair[0] - '0') * 10 + (pair[1] - '0'));
  }
  // The pair has at most two characters, so two bytes are enough; " 7" and "7 " both become "7".
  char kept[2];
  std::size_t n = 0;
  for (char c : pair) {
    if (c != ' ') kept[n++] = c;
  }
  std::size_t used = 0;
  return static_cast<float>(parse_number_prefix(std::string_view(kept, n), false, &used));
}

float minute_of_line(std::string_view line) {
  // "09:30" gives 9 * 60 + 30 = 570; column 3 is not read.
  return two_column_value(line, 1) * 60 + two_column_value(line, 4);
}

}  // namespace tsc::generator
