#pragma once
// The sysop's setup commands as the documents give them. The README marks
// each step, a code block, with an HTML comment `<!-- recipe: NAME -->` on
// the line before its fence, so that the tests run and compare the very
// commands a sysop reads; the manual and tsc-post(1) give them as examples.

#include <string>
#include <vector>

#include "manual/manual_source_reader.h"

namespace tsc::test {

struct RecipeBlock {
  std::string name;      // "board", "units", ...
  std::string commands;  // the block's lines, as a shell gets them when pasted
};

// Every marked block of a markdown text, in order. A marker that is not
// followed by a fenced block fails the calling test.
std::vector<RecipeBlock> recipe_blocks(const std::string& markdown);

// The README of this checkout, read through recipe_blocks.
std::vector<RecipeBlock> readme_recipe();

// The block of that name; fails the calling test when there is none.
std::string recipe_step(const std::vector<RecipeBlock>& recipe, const std::string& name);

// The same commands for a root shell without sudo, as the README says to
// write them: `runuser -u bbs --` for `sudo -u bbs`, and no other `sudo`.
std::string for_root_shell(const std::string& commands);

// The commands of a shell text, one per entry, as they compare between
// documents: continued lines (a trailing backslash or pipe) joined, runs of
// blanks made one, blank lines left out.
std::vector<std::string> command_lines(const std::string& text);

// The commands of the manual's examples in these sections: blocks of lines
// indented by seven blanks or more after a blank line.
std::vector<std::string> manual_examples(const ManualSource& manual,
                                         const std::vector<std::string>& sections);

// The commands of a man page's examples (.EX to .EE), roff's escapes read.
std::vector<std::string> man_page_examples(const std::string& page);

}  // namespace tsc::test
