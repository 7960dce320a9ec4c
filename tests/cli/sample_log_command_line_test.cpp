// tsc-sample-log's command line, run as a user types it in an empty
// directory: every wrong one is answered the one way, with exit status 2 and
// no file written; the spellings the option reader allows write the same
// bytes as the plain one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc {
namespace {

using test::RunResult;
using test::TempDir;

// The program runs inside dir, so a bare name such as LOG lands there, where the tests can read it
// or see that it is absent.
RunResult sample_log(const TempDir& dir, const std::vector<std::string>& args) {
  return test::run_program(test::bin_path("tsc-sample-log"), args, {dir.path(), "", {}, 30});
}

bool is_empty(const TempDir& dir) {
  return std::filesystem::is_empty(dir.path());
}

TEST(SampleLogCommandLine, AWrongOneIsRefusedBeforeAnyFileIsWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A good option does not stand in for a missing mode, and "-1" is taken as an option before it
  // can be judged as a number. 17592186044416 is 2^44; times the 2^20 bytes of a megabyte it makes
  // 2^64, which wraps to 0 in 64 bits.
  const std::vector<Case> cases = {
      {{}, "no mode given: sample FILE or large FILE MEGABYTES"},
      {{"--date", "03/05/96"}, "no mode given: sample FILE or large FILE MEGABYTES"},
      {{"example", "LOG"}, "unknown mode 'example': sample or large"},
      {{"sample"}, "sample wants one FILE"},
      {{"sample", "LOG", "LOG2"}, "sample wants one FILE"},
      {{"large", "LOG"}, "large wants FILE and MEGABYTES"},
      {{"large", "LOG", "1", "2"}, "large wants FILE and MEGABYTES"},
      {{"large", "LOG", "0"}, "MEGABYTES wants a whole number above 0, not '0'"},
      {{"large", "LOG", "1.5"}, "MEGABYTES wants a whole number above 0, not '1.5'"},
      {{"large", "LOG", " 1"}, "MEGABYTES wants a whole number above 0, not ' 1'"},
      // Its bytes would not fit 64 bits: once taken modulo, a wrong size.
      {{"large", "LOG", "17592186044416"},
       "MEGABYTES wants a whole number above 0, not '17592186044416'"},
      {{"large", "LOG", "-1"}, "unknown option '-1'"},
      {{"--size", "1", "large", "LOG", "1"}, "unknown option '--size'"},
      {{"--help", "sample", "LOG"}, "unknown option '--help'"},
      {{"sample", "LOG", "--date"}, "--date needs a value"},
      {{"--date=", "sample", "LOG"}, "--date needs a value"},
      {{"--date", "3-5-96", "sample", "LOG"}, "--date wants MM/DD/YY, not '3-5-96'"},
      {{"--date", "13/05/96", "sample", "LOG"}, "--date wants MM/DD/YY, not '13/05/96'"},
      {{"--date", "03/05/1996", "sample", "LOG"}, "--date wants MM/DD/YY, not '03/05/1996'"},
      // Once read as 0 per cent: a log without one call of the run date.
      {{"--percent", "ten", "large", "LOG", "1"},
       "--percent wants a whole number from 0 to 100, not 'ten'"},
      {{"--percent", "5%", "large", "LOG", "1"},
       "--percent wants a whole number from 0 to 100, not '5%'"},
      {{"--percent", "101", "large", "LOG", "1"},
       "--percent wants a whole number from 0 to 100, not '101'"},
      {{"--percent", "5", "sample", "LOG"}, "--percent is for a large log"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    // The checks below carry no text of their own, so the trace tells which command line failed.
    SCOPED_TRACE("tsc-sample-log" + line);
    // A new directory for each case: a file left by an earlier one would make the emptiness check
    // fail for the wrong command line.
    TempDir dir;
    RunResult r = sample_log(dir, c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    // The whole text is compared, so a second message or a missing hint fails as well as a wrong
    // wording.
    EXPECT_EQ(r.err, "tsc-sample-log: " + c.message + "\nTry 'tsc-sample-log --help' for more.\n");
    EXPECT_TRUE(is_empty(dir));
  }
}

TEST(SampleLogCommandLine, EverySpellingOfARequestWritesTheSameLog) {
  struct Case {
    std::vector<std::string> plain;
    std::vector<std::vector<std::string>> others;
  };
  // The first command line of each case is the reference. The others move options behind the mode
  // or the file, join a value with "=", put "--" before the file, or drop the date's leading
  // zeros: 3/5/96 must count as 03/05/96.
  const std::vector<Case> cases = {
      {{"--date", "03/05/96", "sample", "LOG"},
       {{"--date=03/05/96", "sample", "LOG"},
        {"sample", "LOG", "--date", "03/05/96"},
        {"--date", "3/5/96", "sample", "--", "LOG"}}},
      {{"--date", "11/12/95", "--percent", "40", "large", "LOG", "1"},
       {{"--percent=40", "large", "LOG", "1", "--date=11/12/95"},
        {"large", "--percent", "40", "--date", "11/12/95", "--", "LOG", "1"}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunResult plain = sample_log(dir, c.plain);
    // Without a good reference run there is nothing to compare the other spellings with, so the
    // test ends here.
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    const std::string log = dir.read("LOG");
    // Two empty logs would also be equal; the size check keeps the comparison below from passing
    // on nothing.
    ASSERT_GT(log.size(), 1000u);
    for (const std::vector<std::string>& args : c.others) {
      TempDir other;
      RunResult r = sample_log(other, args);
      EXPECT_EQ(r.exit_code, 0) << args[0] << " " << r.err;
      EXPECT_EQ(r.out, plain.out) << args[0];
      // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both logs, and
      // the large ones are made with a size of 1 megabyte.
      EXPECT_TRUE(other.read("LOG") == log) << args[0];
    }
  }
}

TEST(SampleLogCommandLine, AFileNamedLikeAnOptionFollowsTheDoubleDash) {
  TempDir dir;
  // Ahead of the "--" a name with a leading dash would be read as an option and refused, as "-1"
  // is in the first test.
  RunResult r = sample_log(dir, {"--date", "03/05/96", "sample", "--", "-log"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Finding a caller's line under this name shows that the log went into the file -log, and that
  // it carries the date given.
  EXPECT_NE(dir.read("-log").find("DAVE MILLER [22] - Oak Ridge, TN at 9600 bps 03/05/96\r\n"),
            std::string::npos);
}

TEST(SampleLogCommandLine, AFileThatCannotBeWrittenIsExitStatusOne) {
  TempDir dir;
  for (const char* mode : {"sample", "large"}) {
    std::vector<std::string> args = {mode, dir.file("no-such-directory/LOG")};
    // large needs its size too; without it the run would end with status 2 for a wrong command
    // line and never try to open the file.
    if (std::string(mode) == "large") args.push_back("1");
    RunResult r = sample_log(dir, args);
    // Status 1 sets a failed write apart from the 2 of a refused command line.
    EXPECT_EQ(r.exit_code, 1) << mode;
    EXPECT_NE(r.err.find("no-such-directory/LOG: No such file or directory"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "") << mode;
  }
}

}  // namespace
}  // namespace tsc
