/*
 * Reads from the checkout what is to be shipped, so tests can hold an installation or the
 * documents against it.
 */
#include "install/source_tree.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/temp_dir.h"

namespace tsc::test {

std::vector<ProgramSummary> program_summaries() {
  std::istringstream lines(read_file(TSC_SOURCE_DIR "/man/summaries.txt"));
  std::vector<ProgramSummary> summaries;
  std::string line;
  while (std::getline(lines, line)) {
    // The program is the text before the first blank; the whole line, name included, is kept as
    // the summary.
    if (!line.empty()) summaries.push_back({line.substr(0, line.find(' ')), line});
  }
  return summaries;
}

std::vector<std::string> source_files(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  const std::filesystem::path dir = std::filesystem::path(TSC_SOURCE_DIR) / folder;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    // The size check comes first because the unsigned subtraction would wrap for a name shorter
    // than the suffix.
    if (entry.is_regular_file() && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(name);
    }
  }
  // Directory order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tsc::test
