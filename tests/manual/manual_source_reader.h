#pragma once
// The shipped manual's source as its reader meets it, for the tests that hold
// the manual against the programs and against what tsc-doc shows: the named
// sections in order, each with its manual lines as the viewer fetches them
// (a TAB as 8 blanks).

#include <string>
#include <vector>

namespace tsc::test {

struct SourceSection {
  std::string name;
  int first_line = 0;  // manual line number of the section's first line
  std::vector<std::string> lines;
};

struct ManualSource {
  std::vector<std::string> lines;  // every manual line, line n at [n - 1]
  std::vector<SourceSection> sections;
  std::vector<std::string> info_lines;
};

// src/viewer/store/manual.txt of this checkout, as the build compiled it.
std::string shipped_manual_path();

// Reads a manual source. The escapes it knows are {tab} and {{; any other
// escape, or a directive it does not know, fails the calling test.
ManualSource read_manual_source(const std::string& path);

// The section of that name; fails the calling test when there is none.
const SourceSection& section_named(const ManualSource& manual, const std::string& name);

}  // namespace tsc::test
