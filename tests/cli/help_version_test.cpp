// Every program's --help and --version, run as a sysop would in a board's
// program directory: the answer on standard output, exit status 0, and the
// board's files exactly as they were. Without exactly one of the two words
// each program goes on as it always has.
#include <dirent.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc {
namespace {

using test::RunResult;
using test::TempDir;

const std::vector<std::string> kPrograms = {"bbstsc2",  "tsc-cfg",        "tsc-doc",   "tsc-show",
                                            "tsc-post", "tsc-sample-log", "tsc-notify"};

// A board's program directory after some days of use: the files each program
// reads or writes, in the case a DOS board leaves them.
const char kConfig[] = "ON\r\n 3 \r\nThe Old Board\r\n";
const char kBatch[] = "@ECHO OFF\r\nCD \\TSC\r\nBBSTSC2\r\nCD \\WC4\r\n";
const char kCallers[] = "@0E@old display file\r\n";
const char kLog[] = "old activity log\r\n";

void fill_board_directory(const TempDir& dir) {
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("POSTCALL.BAT", kBatch);
  dir.write("CALLERS.BBS", kCallers);
  dir.write("ACTIVITY.1", kLog);
}

std::set<std::string> entries(const std::string& path) {
  std::set<std::string> names;
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) names.insert(e->d_name);
  closedir(d);
  return names;
}

void expect_board_directory_unchanged(const TempDir& dir) {
  EXPECT_EQ(dir.read("BBSTSC.CFG"), kConfig);
  EXPECT_EQ(dir.read("POSTCALL.BAT"), kBatch);
  EXPECT_EQ(dir.read("CALLERS.BBS"), kCallers);
  EXPECT_EQ(dir.read("ACTIVITY.1"), kLog);
  const std::set<std::string> expected = {".",          "..",          "ACTIVITY.1",
                                          "BBSTSC.CFG", "CALLERS.BBS", "POSTCALL.BAT"};
  EXPECT_EQ(entries(dir.path()), expected);
}

RunResult run_in(const TempDir& dir, const std::string& program,
                 const std::vector<std::string>& args) {
  // Standard input is a pipe at its end: a program that went on to read
  // answers or keys would stop rather than wait.
  return test::run_program(test::bin_path(program), args, {dir.path(), "", {}, 30});
}

class HelpAndVersion : public testing::TestWithParam<std::string> {};

TEST_P(HelpAndVersion, VersionIsNameAndVersionAndTouchesNoFile) {
  TempDir dir;
  fill_board_directory(dir);
  RunResult r = run_in(dir, GetParam(), {"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, GetParam() + " " TSC_VERSION "\n");
  EXPECT_EQ(r.err, "");
  expect_board_directory_unchanged(dir);
}

TEST_P(HelpAndVersion, HelpIsUsageAndFilesAndTouchesNoFile) {
  TempDir dir;
  fill_board_directory(dir);
  RunResult r = run_in(dir, GetParam(), {"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind(GetParam() + " - ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nusage: " + GetParam()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nReads "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nWrites "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nExit status "), std::string::npos) << r.out;
  expect_board_directory_unchanged(dir);
}

TEST_P(HelpAndVersion, AFullStandardOutputIsAnErrorNotASilentSuccess) {
  // The shell opens /dev/full for the program, as a user's redirection would.
  for (const char* word : {"--help", "--version"}) {
    RunResult r = test::run_program(
        "/bin/sh",
        {"-c", "exec \"$0\" " + std::string(word) + " >/dev/full", test::bin_path(GetParam())});
    EXPECT_EQ(r.exit_code, 1) << word;
    EXPECT_NE(r.err.find(GetParam() + ": cannot write to standard output"), std::string::npos)
        << r.err;
  }
}

TEST(AmongOtherArguments, AFullStandardOutputIsAnErrorToo) {
  // tsc-show and tsc-post also answer --help (tsc-post --version) found among
  // other arguments; the answer is printed the same way.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"tsc-show", "CALLERS.BBS --help"},
      {"tsc-show", "-h"},
      {"tsc-post", "-v --help"},
      {"tsc-post", "-v --version"},
  };
  for (const auto& [program, args] : cases) {
    RunResult r = test::run_program(
        "/bin/sh", {"-c", "exec \"$0\" " + args + " >/dev/full", test::bin_path(program)});
    EXPECT_EQ(r.exit_code, 1) << program << " " << args;
    EXPECT_NE(r.err.find(program + ": cannot write to standard output"), std::string::npos)
        << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, HelpAndVersion, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param) name += c == '-' ? '_' : c;
                           return name;
                         });

TEST(WithoutExactlyTheWord, TheGeneratorIgnoresItsArgumentsAndRebuildsTheDisplay) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help", "x"}, {"-help"}, {"--HELP"}, {"--version="}}) {
    TempDir dir;
    fill_board_directory(dir);
    RunResult r = run_in(dir, "bbstsc2", args);
    EXPECT_EQ(r.exit_code, 0) << args[0];
    EXPECT_NE(dir.read("CALLERS.BBS"), kCallers) << args[0];
    EXPECT_EQ(r.out.find("usage:"), std::string::npos);
  }
}

TEST(WithoutExactlyTheWord, TheConfigurationProgramStartsItsDialogue) {
  TempDir dir;
  RunResult r = run_in(dir, "tsc-cfg", {"--version", "--help"});
  // No answers on standard input: the dialogue's first question is asked and
  // the end of the input stops the run.
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.out.find("SysOp Local Mode"), std::string::npos);
  EXPECT_NE(r.out.find("Input past end of file in module TSC-CFG"), std::string::npos);
}

TEST(WithoutExactlyTheWord, TheViewerKeepsItsSchemeArgumentAndMessage) {
  TempDir dir;
  RunResult r = run_in(dir, "tsc-doc", {"19"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "\nValid colours 0..18\n");
  // A scheme after the word: the viewer starts, and without a terminal says so.
  r = run_in(dir, "tsc-doc", {"--help", "3"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out.find("usage:"), std::string::npos);
}

TEST(WithoutExactlyTheWord, ShowKeepsItsOptions) {
  TempDir dir;
  dir.write("CALLERS.BBS", "@0E@Hello\r\n");
  RunResult r = run_in(dir, "tsc-show", {"--version", "CALLERS.BBS"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("unknown option '--version'"), std::string::npos) << r.err;
  // Its own -h and --help among other arguments give the whole help.
  RunResult full = run_in(dir, "tsc-show", {"--help"});
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-h"}, {"CALLERS.BBS", "--help"}}) {
    r = run_in(dir, "tsc-show", args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, full.out);
  }
}

}  // namespace
}  // namespace tsc
