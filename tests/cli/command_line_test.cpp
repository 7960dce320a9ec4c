// The shared command line: --help and --version, and the option reader every
// program reads its options with, without a process around them.
#include "shared/command_line.h"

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
    EXPECT_EQ(help_text({name.c_str(), "usage\n"}), line + "\n\nusage\n");
    ++seen;
  }
  EXPECT_GE(seen, 4);
  EXPECT_EQ(version_text(kExample), "bbstsc2 " TSC_VERSION "\n");
}

// Options of the kinds the programs have: with a value, repeatable, a switch
// with a second spelling.
constexpr OptionName kOptions[] = {
    {"--last"}, {"--log"}, {"--verbose", false, "-v"}, {"--help", false, "-h"}};

// What the reader made of a command line, as one text: each option as
// name=value, then the others in brackets, then the error after "!".
std::string read_as_text(const std::vector<std::string>& args, ReadRules rules) {
  const CommandLine line = read_command_line(args, kOptions, rules);
  std::string text;
  for (const GivenOption& given : line.given) {
    text += std::string(given.name) + "=" + given.value + " ";
  }
  for (const std::string& other : line.others) text += "[" + other + "] ";
  if (!line.error.empty()) text += "! " + line.error;
  return text;
}

struct ReadCase {
  std::vector<std::string> args;
  std::string passing_over;  // unknown options and "--" are others
  std::string refusing;      // unknown options refused, "--" ends the options
};

TEST(OptionReader, ReadsBothFormsAndAnswersEveryWrongOneWithItsMessage) {
  const std::vector<ReadCase> cases = {
      {{"--last", "5", "--log=a", "--log", "b"},
       "--last=5 --log=a --log=b ",
       "--last=5 --log=a --log=b "},
      // A value is the next argument, whatever it holds; an "=" in it stays.
      {{"--log", "--last", "--log=x=y"}, "--log=--last --log=x=y ", "--log=--last --log=x=y "},
      {{"-v", "--verbose", "-h"},
       "--verbose= --verbose= --help= ",
       "--verbose= --verbose= --help= "},
      {{"file", "-", "--frob", "--lastx"},
       "[file] [-] [--frob] [--lastx] ",
       "[file] [-] ! unknown option '--frob'"},
      {{"--frob=1"}, "[--frob=1] ", "! unknown option '--frob'"},
      {{"--", "--last", "5"}, "--last=5 [--] ", "[--last] [5] "},
      // Reading stops at the first wrong argument; what came before is kept.
      {{"--last", "5", "--log"},
       "--last=5 ! --log needs a value",
       "--last=5 ! --log needs a value"},
      {{"--log=", "--last", "5"}, "! --log needs a value", "! --log needs a value"},
      {{"--log", ""}, "! --log needs a value", "! --log needs a value"},
      {{"--verbose=yes", "--last", "5"},
       "! --verbose takes no value",
       "! --verbose takes no value"},
      {{"-v=1"}, "! -v takes no value", "! -v takes no value"},
      {{}, "", ""},
  };
  for (const ReadCase& c : cases) {
    std::string args;
    for (const std::string& arg : c.args) args += "'" + arg + "' ";
    EXPECT_EQ(read_as_text(c.args, {}), c.passing_over) << args;
    EXPECT_EQ(read_as_text(c.args, {true, true}), c.refusing) << args;
  }
}

}  // namespace
}  // namespace tsc
