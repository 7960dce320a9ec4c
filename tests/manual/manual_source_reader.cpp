/*
 * Turns a manual source into the numbered lines and sections that tests compare with the viewer.
 * read_manual_source drops comment lines, checks each directive against a known list, and adds
 * other lines both to the whole manual and to the section opened last. An unknown directive or
 * escape is reported by a non-fatal gtest check, so reading goes on and the caller still gets a
 * result.
 */
#include "manual/manual_source_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tsc::test {
namespace {

const char* const kKnownDirectives[] = {"#title",   "#margin",    "#scheme",  "#menu-colour",
                                        "#output",  "#fragments", "#heading", "#info",
                                        "#section", "#blank"};

std::string expanded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Always 8 blanks, not a step to the next tab stop; i += 4 and the loop's ++i together pass
    // the five characters of {tab}.
    if (text.compare(i, 5, "{tab}") == 0) {
      out.append(8, ' ');
      i += 4;
    } else if (text.compare(i, 2, "{{") == 0) {
      out += '{';
      ++i;
    } else {
      EXPECT_NE(text[i], '{') << "an escape the reader does not know: " << text;
      out += text[i];
    }
  }
  return out;
}

bool is_directive(const std::string& line, const char* name) {
  const std::string word(name);
  // The added blank keeps a longer word such as #sections from passing as #section.
  return line == word || line.starts_with(word + " ");
}

std::string argument(const std::string& line) {
  const std::size_t blank = line.find(' ');
  return blank == std::string::npos ? "" : line.substr(blank + 1);
}

}  // namespace

std::string shipped_manual_path() {
  return TSC_MANUAL_AS_BUILT;
}

ManualSource read_manual_source(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  ManualSource manual;
  std::string line;
  while (std::getline(in, line)) {
    if (line.ends_with('\r')) line.pop_back();
    if (line == "#" || line.starts_with("# ")) continue;
    if (line.starts_with("#")) {
      bool known = false;
      for (const char* name : kKnownDirectives) known = known || is_directive(line, name);
      EXPECT_TRUE(known) << "a directive the reader does not know: " << line;
      if (is_directive(line, "#section")) {
        // lines holds only what came before, so after 12 manual lines the section starts at 13.
        const int next = static_cast<int>(manual.lines.size()) + 1;
        manual.sections.push_back({expanded(argument(line)), next, {}});
      } else if (is_directive(line, "#info")) {
        manual.info_lines.push_back(argument(line));
      } else if (is_directive(line, "#blank")) {
        for (int i = std::stoi(argument(line)); i > 0; --i) {
          manual.lines.emplace_back();
          // Blank lines before the first #section belong to the manual alone.
          if (!manual.sections.empty()) manual.sections.back().lines.emplace_back();
        }
      }
      continue;
    }
    manual.lines.push_back(expanded(line));
    if (!manual.sections.empty()) manual.sections.back().lines.push_back(manual.lines.back());
  }
  return manual;
}

const SourceSection& section_named(const ManualSource& manual, const std::string& name) {
  for (const SourceSection& section : manual.sections) {
    if (section.name == name) return section;
  }
  ADD_FAILURE() << "the manual has no section named \"" << name << "\"";
  // Static, because the caller gets a reference that must outlive this call.
  static const SourceSection none;
  return none;
}

}  // namespace tsc::test
