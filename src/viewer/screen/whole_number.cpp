/*
 * Takes off one sign, then builds the value digit by digit, so "-12" goes through 1 and 12 to -12.
 */
#include "viewer/screen/whole_number.h"

namespace tsc::viewer {

std::optional<int> whole_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone sign is empty by now. Nine digits, leading zeros counted, reach at most 999999999,
  // which fits a 32-bit int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace tsc::viewer
