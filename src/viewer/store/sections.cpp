// The manual's sections: which lines belong to the section of a line, which
// section name the status line shows, and the names made equally wide.

#include <algorithm>

#include "viewer/store/manual_store.h"

namespace tsc::viewer {

namespace {

// The line before a section start; a start of 0 only occurs in a damaged
// header and gives an empty range rather than wrapping round to 65535.
std::uint16_t line_before(std::uint16_t start) {
  return start == 0 ? 0 : static_cast<std::uint16_t>(start - 1);
}

}  // namespace

LineRange ManualStore::section_range(std::uint16_t line) const {
  const int count = section_count();
  const std::uint16_t n = line_count();
  if (count == 0) return {1, n};
  // A line above the first start (a preamble) is printed and searched with
  // section 1.
  if (line < section_start(1)) {
    return {section_start(1), count > 1 ? line_before(section_start(2)) : n};
  }
  for (int i = 1; i < count; ++i) {
    if (section_start(i) <= line && line < section_start(i + 1)) {
      return {section_start(i), line_before(section_start(i + 1))};
    }
  }
  return {section_start(count), n};
}

int ManualStore::section_index_of_line(std::uint16_t line) const {
  const int count = menu_count();
  for (int i = 1; i < count; ++i) {
    if (line < section_start(i + 1)) return i;
  }
  return count;
}

void ManualStore::prepare_section_names() {
  const int count = menu_count();
  std::size_t width = 0;
  for (int i = 1; i <= count; ++i) {
    std::string_view name = section_name(i);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    set_section_name(i, std::string(name));
    width = std::max(width, name.size());
  }
  for (int i = 1; i <= count; ++i) {
    std::string name(section_name(i));
    name.resize(width, ' ');
    set_section_name(i, name);
  }
  name_width_ = static_cast<int>(width);
}

}  // namespace tsc::viewer
