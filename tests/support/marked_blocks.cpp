/*
 * Reads a markdown text line by line and collects the fenced code blocks that have a comment mark
 * on the line above the fence. A mark is split into kind and name, then the block's lines are
 * gathered with the fence's indent taken off. Lines that do not have the full shape of a mark are
 * passed over, while a mark without a fence is reported as a test failure and the scan goes on.
 */
#include "support/marked_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace tsc::test {
namespace {

const std::string kOpen = "<!-- ";
const std::string kClose = " -->";

std::size_t indent_of(const std::string& line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

bool is_fence(const std::string& line) {
  return line.compare(indent_of(line), 3, "```") == 0;
}

}  // namespace

std::vector<MarkedBlock> marked_blocks(const std::string& markdown) {
  std::vector<std::string> lines;
  std::istringstream in(markdown);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  std::vector<MarkedBlock> blocks;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t indent = indent_of(line);
    if (line.compare(indent, kOpen.size(), kOpen) != 0 || !line.ends_with(kClose)) continue;
    // For "  <!-- recipe: board -->" the indent is 2 and the length 24, so 24 - 4 - 2 - 5 = 13
    // characters are kept: "recipe: board".
    const std::string mark =
        line.substr(indent + kOpen.size(), line.size() - kClose.size() - indent - kOpen.size());
    const std::size_t colon = mark.find(": ");
    if (colon == std::string::npos) continue;
    MarkedBlock block{mark.substr(0, colon), mark.substr(colon + 2), ""};
    // The fence is the next line; a block inside a list item is indented
    // with it, and that indent is not part of the text.
    if (i + 1 >= lines.size() || !is_fence(lines[i + 1])) {
      ADD_FAILURE() << "the mark '" << mark << "' has no code block after it";
      continue;
    }
    const std::size_t fence = indent_of(lines[i + 1]);
    // Skips the mark and the opening fence, then stops on the closing one, which the outer loop
    // steps over; a mark shown inside a block is therefore text. Without a closing fence the block
    // runs to the end of the document.
    for (i += 2; i < lines.size() && !is_fence(lines[i]); ++i) {
      // A line indented less than the fence, such as an empty one, loses only the spaces it has.
      block.text += lines[i].substr(std::min(fence, indent_of(lines[i]))) + "\n";
    }
    blocks.push_back(block);
  }
  return blocks;
}

}  // namespace tsc::test
