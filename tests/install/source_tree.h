#pragma once
// What the checkout says is shipped: the programs (one summary line each in
// man/summaries.txt), the man pages, the systemd units.

#include <string>
#include <vector>

namespace tsc::test {

struct ProgramSummary {
  std::string program;  // "bbstsc2"
  std::string line;     // "bbstsc2 - build the callers display file ..."
};

// man/summaries.txt, line by line.
std::vector<ProgramSummary> program_summaries();

// The names of the files directly in a folder of the checkout whose names end
// with `suffix` ("" for all), sorted.
std::vector<std::string> source_files(const std::string& folder, const std::string& suffix);

}  // namespace tsc::test
