#include "viewer/printer_page_length.h"

namespace tsc::viewer {

std::optional<int> parse_page_length(std::string_view answer) {
  std::string_view text = answer.substr(0, 8);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // At most 7 digits remain, so this cannot overflow an int.
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return value;
}

}  // namespace tsc::viewer
