// The README's package list is the one in tools/install-deps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

// Splits at any whitespace, so a list with one package per line and a list on one line compare
// equal.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

TEST(ReadmePackages, TheAptGetLineNamesExactlyTheInstallDepsList) {
  RunResult list = run_program(TSC_SOURCE_DIR "/tools/install-deps", {"--list"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  const std::vector<std::string> packages = words(list.out);
  // Keeps the comparison below from passing on a list that is empty or nearly so.
  ASSERT_GE(packages.size(), 5u);

  const std::string readme = read_file(TSC_SOURCE_DIR "/README.md");
  // The leading newline ties the command to the start of a line; a mention within a sentence is
  // not found.
  const std::string command = "\nsudo apt-get install --no-install-recommends ";
  const std::size_t at = readme.find(command);
  ASSERT_NE(at, std::string::npos) << "README.md has no apt-get line";
  EXPECT_EQ(readme.find(command, at + 1), std::string::npos) << "more than one apt-get line";
  const std::size_t start = at + command.size();
  // The packages must all stand on the command's own line, and in the same order as --list gives
  // them, since vectors are compared.
  EXPECT_EQ(words(readme.substr(start, readme.find('\n', start) - start)), packages)
      << "README.md's package list differs from tools/install-deps --list";
}

}  // namespace
}  // namespace tsc::test
