#pragma once
// The fixed lines of the display file: the header block (the message line and
// the box with the title row and the column headings) before the caller rows,
// and the footer block (the box with the legend of the row letters) after them.

#include <string>
#include <string_view>
#include <vector>

namespace tsc::generator {

struct DisplayFrame {
  std::vector<std::string> header_block;  // seven lines
  std::vector<std::string> footer_block;  // six lines
};

// The frame around the rows; the header line ends with the sysop's message line.
DisplayFrame build_display_frame(std::string_view message_line);

}  // namespace tsc::generator
