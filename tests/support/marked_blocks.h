#pragma once
// Code blocks of a markdown document that the tests run or compare. A block
// is marked by an HTML comment on the line before its fence,
// `<!-- KIND: NAME -->`, so that a reader sees the block as it stands and a
// test finds the very text the reader sees: the README's setup steps
// (`recipe`), the developer guide's commands (`command`) and examples.

#include <string>
#include <vector>

namespace tsc::test {

struct MarkedBlock {
  std::string kind;  // "recipe", "command", ...
  std::string name;  // "board", "one-test", ...
  std::string text;  // the block's lines, without the indent of its fence
};

// Every marked block, in order. A mark that is not followed by a fenced
// block fails the calling test.
std::vector<MarkedBlock> marked_blocks(const std::string& markdown);

}  // namespace tsc::test
