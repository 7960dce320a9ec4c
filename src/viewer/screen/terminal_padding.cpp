/*
 * Copies a string byte by byte, jumping over each closed $<...> group.
 */
#include "viewer/screen/terminal_padding.h"

namespace tsc::viewer {

std::string strip_padding(std::string_view capability) {
  std::string out;
  std::size_t i = 0;
  while (i < capability.size()) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      const std::size_t close = capability.find('>', i + 2);
      // Without a closing > the $ is copied as ordinary text, so nothing is lost.
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
    }
    out += capability[i];
    ++i;
  }
  return out;
}

}  // namespace tsc::viewer
