// The shared --help and --version piece, without a process around it.
#include "shared/program_help.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tsc {
namespace {

const ProgramHelp kExample{"bbstsc2", "usage: bbstsc2\n"};

TEST(ProgramHelp, AnswersOnlyWhenOneOfTheWordsIsTheWholeCommandLine) {
  const std::vector<std::vector<const char*>> others = {
      {"bbstsc2"},           {"bbstsc2", "--help", "--help"}, {"bbstsc2", "-h"},
      {"bbstsc2", "--Help"}, {"bbstsc2", "--version=1"},      {"bbstsc2", "help"},
      {"bbstsc2", ""},       {"bbstsc2", "x", "--version"}};
  for (std::vector<const char*> args : others) {
    // The list ends in a null pointer as main's argv does, and the count passed leaves it out:
    // {"bbstsc2", "-h"} goes in as 2. The loop takes each list by copy, so this does not touch the
    // cases.
    args.push_back(nullptr);
    EXPECT_FALSE(answer_help_or_version(static_cast<int>(args.size()) - 1,
                                        const_cast<char**>(args.data()), kExample))
        << args.size();
  }
}

TEST(ProgramHelp, HelpStartsWithTheSummaryFromTheOneListOfSummaries) {
  const std::string summaries = test::read_file(TSC_SOURCE_DIR "/man/summaries.txt");
  std::istringstream lines(summaries);
  std::string line;
  int seen = 0;
  while (std::getline(lines, line)) {
    const std::string name = line.substr(0, line.find(' '));
    // The name ends at the line's first space, yet the whole line must open the help, followed by
    // one blank line and then the usage text.
    EXPECT_EQ(help_text({name.c_str(), "usage\n"}), line + "\n\nusage\n");
    ++seen;
  }
  // Without this floor an empty list would pass, as the loop would compare nothing.
  EXPECT_GE(seen, 4);
  EXPECT_EQ(version_text(kExample), "bbstsc2 " TSC_VERSION "\n");
}

}  // namespace
}  // namespace tsc
