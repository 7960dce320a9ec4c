/*
 * Derives a log's node number from its file name, else from its place.
 */
#include "generator/node_number.h"

#include <charconv>

namespace tsc::generator {

int node_number(std::string_view log_name, std::size_t place) {
  // Without a slash, rfind gives npos and npos + 1 wraps to 0, keeping the whole name.
  std::string_view file = log_name.substr(log_name.rfind('/') + 1);
  std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view digits = file.substr(dot + 1);
    int node = 0;
    const char* end = digits.data() + digits.size();
    std::from_chars_result r = std::from_chars(digits.data(), end, node);
    if (!digits.empty() && r.ec == std::errc() && r.ptr == end && node >= 0) return node;
  }
  return static_cast<int>(place);
}

}  // namespace tsc::generator
