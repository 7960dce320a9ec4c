// The run-time stops of the real program, each in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>

#include "generator/program.h"
#include "generator_test_support.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::generator {
namespace {

using tsc::test::bin_path;
using tsc::test::run_program;
using tsc::test::RunResult;
using tsc::test::TempDir;

const std::string kConfig = "OFF\r\n 0 \r\nWelcome\r\n";

RunResult run_in(const TempDir& dir) {
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  return run_program(bin_path("bbstsc2"), {}, options);
}

// The last line of what the program showed is the stop message.
void expect_stop(const RunResult& result, const std::string& text) {
  EXPECT_EQ(result.exit_code, 255);
  ASSERT_FALSE(result.out.empty());
  ASSERT_EQ(result.out.back(), '\n');
  std::string out = result.out.substr(0, result.out.size() - 1);
  std::string last = out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
  EXPECT_TRUE(std::regex_match(
      last, std::regex(text + " in module BBSTSC2  at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << last;
}

TEST(GeneratorStops, WithoutTheLogTheOldDisplayFileStaysAsItWas) {
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("CALLERS.BBS", "yesterday's screen");
  RunResult result = run_in(dir);
  expect_stop(result, "File not found");
  // Nothing but the message: the stop comes before the progress rows.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
  EXPECT_EQ(dir.read("CALLERS.BBS"), "yesterday's screen");
}

TEST(GeneratorStops, ALogThatIsADirectoryIsRefusedBeforeTheDisplayFileIsTouched) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("ACTIVITY.1").c_str(), 0755), 0);
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("CALLERS.BBS", "yesterday's screen");
  expect_stop(run_in(dir), "Path/File access error");
  EXPECT_EQ(dir.read("CALLERS.BBS"), "yesterday's screen");
}

TEST(GeneratorStops, ADisplayFileThatCannotBeCreatedIsLeftAsItWas) {
  TempDir dir;
  dir.write("ACTIVITY.1", "");
  dir.write("BBSTSC.CFG", kConfig);
  ASSERT_EQ(mkdir(dir.file("CALLERS.BBS").c_str(), 0755), 0);
  dir.write("CALLERS.BBS/inside", "kept");
  expect_stop(run_in(dir), "Path/File access error");
  struct stat st;
  ASSERT_EQ(stat(dir.file("CALLERS.BBS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(dir.read("CALLERS.BBS/inside"), "kept");
}

TEST(GeneratorStops, WithoutTheConfigurationTheDisplayFileIsCreatedEmpty) {
  TempDir dir;
  dir.write("ACTIVITY.1", "");
  dir.write("CALLERS.BBS", "yesterday's screen");
  expect_stop(run_in(dir), "File not found");
  EXPECT_EQ(dir.read("CALLERS.BBS"), "");
}

TEST(GeneratorStops, AConfigurationOfTwoItemsEndsTheRunWithTheDisplayFileEmpty) {
  TempDir dir;
  dir.write("ACTIVITY.1", "");
  dir.write("BBSTSC.CFG", "OFF\r\n 0 \r\n");
  expect_stop(run_in(dir), "Input past end of file");
  EXPECT_EQ(dir.read("CALLERS.BBS"), "");
}

TEST(GeneratorStops, AFullDiskIsReportedBelowTheProgressRows) {
  TempDir dir;
  dir.write("ACTIVITY.1", test::dos_text(test::example_log_lines()));
  dir.write("BBSTSC.CFG", kConfig);
  ASSERT_EQ(symlink("/dev/full", dir.file("CALLERS.BBS").c_str()), 0);
  RunResult result = run_in(dir);
  expect_stop(result, "Disk full");
  EXPECT_NE(result.out.find("DONE!  :-)\nDisk full in module"), std::string::npos) << result.out;
}

// A log long enough that the display file is written out in several pieces,
// and a limit on the file size standing for the disk that fills up.
TEST(GeneratorStops, WhatWasWrittenBeforeTheDiskFilledUpStays) {
  const CalendarDate today = local_system_date();
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    lines.push_back("10:00 CALLER NUMBER " + std::to_string(i) + " [1] - Town at 2400 bps " +
                    run_date_text(today));
    lines.push_back(test::kSeparator);
  }
  const std::string log = test::dos_text(lines);

  TempDir whole;
  whole.write("BBSTSC.CFG", kConfig);
  whole.write("ACTIVITY.1", log);
  ASSERT_EQ(run_in(whole).exit_code, 0);
  const std::string complete = whole.read("CALLERS.BBS");

  TempDir full;
  full.write("BBSTSC.CFG", kConfig);
  full.write("ACTIVITY.1", log);
  tsc::test::RunOptions options;
  options.cwd = full.path();
  RunResult result = run_program(
      "/bin/sh", {"-c", "ulimit -f 200; trap '' XFSZ; exec " + bin_path("bbstsc2")}, options);
  if (local_system_date().day != today.day) GTEST_SKIP() << "the day changed during the test";
  expect_stop(result, "Disk full");
  const std::string kept = full.read("CALLERS.BBS");
  EXPECT_GT(kept.size(), 64u * 1024);
  EXPECT_LT(kept.size(), complete.size());
  EXPECT_EQ(kept, complete.substr(0, kept.size()));
}

}  // namespace
}  // namespace tsc::generator
