// Every file a program writes for others to read (tsc-show's web page and
// ANSI art, bbstsc2's JSON Lines) is there whole or not at all: a run that
// fails while writing it (the disk full: a file size limit makes each write
// past it fail) leaves the old file as it was and no temporary file. And a
// log that is a pipe stops the generator at once instead of holding it. The
// real programs are started by the tests' launcher.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "board_dir.h"
#include "support/process.h"

namespace tsc::test {
namespace {

std::set<std::string> entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.insert(e.path().filename());
  }
  return names;
}

// A day of many calls: its JSON Lines are far longer than its display file.
std::string busy_day() {
  const std::string today = generator::run_date_text(generator::local_system_date());
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) {
    lines.push_back(generator::test::kSeparator);
    lines.push_back("14:05 CALLER " + std::to_string(i) + " [1] - Anytown at 2400 bps " + today);
  }
  return generator::test::dos_text(lines);
}

struct OutputCase {
  const char* what;
  const char* program;
  std::vector<std::string> args;
  const char* output;  // the file the run fails to write
  long limit;          // bytes a file may grow to
  int status;
};

TEST(WholeOutputs, ARunThatFailsWritingAFileLeavesTheOldOneAndNoTemporaryFile) {
  const OutputCase cases[] = {
      {"web page", "tsc-show", {"--html", "out.html", "screen.bbs"}, "out.html", 200, 1},
      {"ANSI art", "tsc-show", {"--ansi", "out.ans", "screen.bbs"}, "out.ans", 200, 1},
      // The display file fits, the JSON file does not.
      {"JSON file", "bbstsc2", {"--json", "calls.jsonl"}, "calls.jsonl", 15000, 255},
  };
  for (const OutputCase& c : cases) {
    TempDir dir;
    set_up_board(dir);
    dir.write("ACTIVITY.1", busy_day());
    std::string screen;
    for (int i = 0; i < 30; ++i) screen += "@0E@Hello, line " + std::to_string(i) + "\r\n";
    dir.write("screen.bbs", screen);
    const std::string old = "the old file, which readers are still reading";
    dir.write(c.output, old);
    const std::set<std::string> before = entries(dir);
    FaultRun run;
    run.program = bin_path(c.program);
    run.args = c.args;
    run.cwd = dir.path();
    run.error_file = "/dev/null";
    run.file_size_limit = c.limit;
    EXPECT_EQ(run_with_streams(run), c.status) << c.what;
    EXPECT_EQ(dir.read(c.output), old) << c.what;
    std::set<std::string> after = entries(dir);
    after.erase("CALLERS.BBS");  // bbstsc2's, complete
    EXPECT_EQ(after, before) << c.what;
    // And with room for it, the same run puts it in place.
    run.file_size_limit = -1;
    EXPECT_EQ(run_with_streams(run), 0) << c.what;
    EXPECT_NE(dir.read(c.output), old) << c.what;
  }
}

// What was always so stays so: an output named through a link is written where
// the link leads, and the link stays; one that is a pipe or a device (a
// script's standard output) is written into as before.
TEST(WholeOutputs, ALinkedOutputIsReplacedWhereItLiesAndAPipeIsWrittenAsBefore) {
  TempDir dir;
  dir.write("screen.bbs", "@0E@Hello\r\n");
  ASSERT_EQ(mkdir(dir.file("web").c_str(), 0755), 0);
  dir.write("web/callers.html", "old page");
  ASSERT_EQ(chmod(dir.file("web/callers.html").c_str(), 0640), 0);
  ASSERT_EQ(symlink("web/callers.html", dir.file("callers.html").c_str()), 0);
  RunOptions in_dir;
  in_dir.cwd = dir.path();
  RunResult linked =
      run_program(bin_path("tsc-show"), {"--html", "callers.html", "screen.bbs"}, in_dir);
  EXPECT_EQ(linked.exit_code, 0) << linked.err;
  struct stat st;
  ASSERT_EQ(lstat(dir.file("callers.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(dir.read("web/callers.html").find("<!DOCTYPE html>"), std::string::npos);
  ASSERT_EQ(stat(dir.file("web/callers.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  RunResult piped =
      run_program(bin_path("tsc-show"), {"--html", "/dev/stdout", "screen.bbs"}, in_dir);
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.out.rfind("<!DOCTYPE html>", 0), 0u) << piped.out.substr(0, 80);
}

// A log that is a pipe would hold the run until something writes to it: the
// generator refuses it at once, as DOS refuses a file it cannot read.
TEST(PipeLog, TheGeneratorStopsAtOnceWithAnAccessError) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--log", "node2.log"}}) {
    TempDir dir;
    set_up_board(dir);
    const std::string log = args.empty() ? "ACTIVITY.1" : "node2.log";
    std::filesystem::remove(dir.file(log));
    ASSERT_EQ(mkfifo(dir.file(log).c_str(), 0644), 0);
    RunOptions in_dir;
    in_dir.cwd = dir.path();
    in_dir.timeout_seconds = 10;
    RunResult run = run_program(bin_path("bbstsc2"), args, in_dir);
    EXPECT_EQ(run.exit_code, 255) << log;
    EXPECT_NE(run.out.find("Path/File access error in module BBSTSC2"), std::string::npos)
        << run.out;
  }
}

}  // namespace
}  // namespace tsc::test
