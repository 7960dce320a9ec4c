/*
 * Turns the setup steps of a markdown text, the manual and a man page into lists of commands that
 * can be compared as plain strings. Markdown goes through the marked-block reader, which keeps
 * blocks of kind "recipe" with their text untouched. The manual and man page readers first cut out
 * their example blocks, then pass each to command_lines, so commands are joined and squeezed by
 * the same rules.
 */
#include "host/setup_commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/marked_blocks.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Only spaces count as blanks here; a tab is kept as it stands.
std::string squeezed(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::vector<RecipeBlock> recipe_blocks(const std::string& markdown) {
  std::vector<RecipeBlock> blocks;
  for (const MarkedBlock& block : marked_blocks(markdown)) {
    if (block.kind == "recipe") blocks.push_back({block.name, block.text});
  }
  return blocks;
}

std::vector<RecipeBlock> readme_recipe() {
  return recipe_blocks(read_file(TSC_SOURCE_DIR "/README.md"));
}

// The failure is non-fatal: the caller goes on with an empty string. With two blocks of one name,
// the first is returned.
std::string recipe_step(const std::vector<RecipeBlock>& recipe, const std::string& name) {
  for (const RecipeBlock& block : recipe) {
    if (block.name == name) return block.commands;
  }
  ADD_FAILURE() << "the README has no recipe block '" << name << "'";
  return "";
}

// The longer form must go first: stripping "sudo " before it would leave "-u bbs ..." with no
// command in front.
std::string for_root_shell(const std::string& commands) {
  return replace_all(replace_all(commands, "sudo -u bbs ", "runuser -u bbs -- "), "sudo ", "");
}

std::vector<std::string> command_lines(const std::string& text) {
  std::vector<std::string> commands;
  std::string pending;
  for (const std::string& raw : lines_of(text)) {
    std::string line = squeezed(raw);
    if (!line.empty() && line.front() == ' ') line.erase(0, 1);
    if (line.empty() && pending.empty()) continue;
    // "make \" followed by "  install" leaves "make " pending and then gives the single entry
    // "make install".
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      pending += squeezed(line) + " ";
      continue;
    }
    if (!line.empty() && line.back() == '|') {
      pending += line + " ";
      continue;
    }
    commands.push_back(pending + line);
    pending.clear();
  }
  // Text that ends in a continuation still yields its last command, without the joining blank.
  if (!pending.empty()) commands.push_back(squeezed(pending));
  return commands;
}

// An option's description goes on indented as deep as an example, but right
// under the option, not after a blank line.
std::vector<std::string> manual_examples(const ManualSource& manual,
                                         const std::vector<std::string>& sections) {
  std::vector<std::string> commands;
  for (const std::string& name : sections) {
    std::string block, previous;
    bool in_block = false;
    for (const std::string& line : section_named(manual, name).lines) {
      const bool indented = line.starts_with("       ");
      // `previous` starts empty, so an indented first line of a section opens a block too.
      if (indented && (in_block || previous.empty())) {
        block += line + "\n";
        in_block = true;
      } else {
        for (const std::string& c : command_lines(block)) commands.push_back(c);
        block.clear();
        in_block = false;
      }
      previous = line;
    }
    // A block that runs to the section's end has no later line to close it.
    for (const std::string& c : command_lines(block)) commands.push_back(c);
  }
  return commands;
}

std::vector<std::string> man_page_examples(const std::string& page) {
  std::vector<std::string> commands;
  std::istringstream in(read_file(page));
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == ".EX") {
      inside = true;
    } else if (line == ".EE") {
      for (const std::string& c : command_lines(block)) commands.push_back(c);
      block.clear();
      inside = false;
    } else if (inside) {
      // `\-` is read before `\e`, so that `\e-` comes out as a backslash and a dash, not as a dash
      // alone.
      block +=
          replace_all(replace_all(replace_all(line, "\\-", "-"), "\\e", "\\"), "\\(aq", "'") + "\n";
    }
  }
  return commands;
}

}  // namespace tsc::test
