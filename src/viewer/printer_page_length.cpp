#include "viewer/printer_page_length.h"

#include "viewer/screen/whole_number.h"

namespace tsc::viewer {

std::optional<int> parse_page_length(std::string_view answer) {
  std::string_view text = answer.substr(0, 8);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const std::optional<int> value = whole_number(text);
  // The page length is a 16-bit number; one beyond that is no number at all.
  if (!value || *value < -32768 || *value > 32767) return std::nullopt;
  return value;
}

}  // namespace tsc::viewer
