// The run-time stops of the real program, each in a scratch directory laid
// out as a board's program directory.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "generator/program.h"
#include "generator_test_support.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::generator {
namespace {

using test::BoardFiles;
using test::kConfig;
using tsc::test::RunResult;
using tsc::test::TempDir;

const std::string kOldScreen = "yesterday's screen";

struct StopCase {
  const char* what;
  BoardFiles files;
  const char* stop_text;
  // The console line just before the stop message; empty: the message is all
  // the program showed, the stop coming before the progress rows.
  std::string shown_before;
  // A file and what it holds after the stop; none when empty.
  std::string kept_file;
  std::string kept_content;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.what;
}

class GeneratorStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(GeneratorStops, ShowTheStopAndLeaveTheFilesAsTheRunHadThem) {
  const StopCase& c = GetParam();
  TempDir dir;
  test::lay_out(dir, c.files);
  RunResult result = test::run_bbstsc2(dir);
  test::expect_stop(result, c.stop_text);
  const std::size_t at = result.out.rfind(std::string(c.stop_text) + " in module BBSTSC2");
  ASSERT_NE(at, std::string::npos) << result.out;
  const std::string before = result.out.substr(0, at);
  if (c.shown_before.empty()) {
    EXPECT_EQ(before, "");
  } else {
    const std::string line = c.shown_before + "\n";
    EXPECT_TRUE(before.size() >= line.size() && before.ends_with(line)) << result.out;
  }
  if (!c.kept_file.empty()) {
    EXPECT_EQ(dir.read(c.kept_file), c.kept_content);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorStops,
    ::testing::Values(
        StopCase{"no_log_and_the_old_display_file_stays",
                 {{"BBSTSC.CFG", kConfig}, {"CALLERS.BBS", kOldScreen}},
                 "File not found",
                 "",
                 "CALLERS.BBS",
                 kOldScreen},
        StopCase{"a_log_that_is_a_directory_is_refused_before_the_display_file_is_touched",
                 {{"ACTIVITY.1", "/"}, {"BBSTSC.CFG", kConfig}, {"CALLERS.BBS", kOldScreen}},
                 "Path/File access error",
                 "",
                 "CALLERS.BBS",
                 kOldScreen},
        // The file inside can only be read while CALLERS.BBS is still its directory.
        StopCase{"a_display_file_that_cannot_be_created_is_left_as_it_was",
                 {{"ACTIVITY.1", ""},
                  {"BBSTSC.CFG", kConfig},
                  {"CALLERS.BBS", "/"},
                  {"CALLERS.BBS/inside", "kept"}},
                 "Path/File access error",
                 "",
                 "CALLERS.BBS/inside",
                 "kept"},
        StopCase{"no_configuration_and_the_display_file_is_created_empty",
                 {{"ACTIVITY.1", ""}, {"CALLERS.BBS", kOldScreen}},
                 "File not found",
                 "",
                 "CALLERS.BBS",
                 ""},
        StopCase{"a_configuration_of_two_items_leaves_the_display_file_empty",
                 {{"ACTIVITY.1", ""}, {"BBSTSC.CFG", "OFF\r\n 0 \r\n"}},
                 "Input past end of file",
                 "",
                 "CALLERS.BBS",
                 ""},
        StopCase{"a_full_disk_is_reported_below_the_progress_rows",
                 {{"ACTIVITY.1", test::dos_text(test::example_log_lines())},
                  {"BBSTSC.CFG", kConfig},
                  {"CALLERS.BBS", "->/dev/full"}},
                 "Disk full",
                 "                                   DONE!  :-)",
                 "",
                 ""}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.what); });

// A log long enough that the display file is written out in several pieces,
// and a limit on the file size standing for the disk that fills up.
TEST(GeneratorStop, WhatWasWrittenBeforeTheDiskFilledUpStays) {
  const CalendarDate today = local_system_date();
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    lines.push_back("10:00 CALLER NUMBER " + std::to_string(i) + " [1] - Town at 2400 bps " +
                    run_date_text(today));
    lines.push_back(test::kSeparator);
  }
  const std::string log = test::dos_text(lines);

  TempDir whole;
  test::lay_out(whole, {{"BBSTSC.CFG", kConfig}, {"ACTIVITY.1", log}});
  ASSERT_EQ(test::run_bbstsc2(whole).exit_code, 0);
  const std::string complete = whole.read("CALLERS.BBS");

  TempDir full;
  test::lay_out(full, {{"BBSTSC.CFG", kConfig}, {"ACTIVITY.1", log}});
  tsc::test::RunOptions options;
  options.cwd = full.path();
  RunResult result = tsc::test::run_program(
      "/bin/sh", {"-c", "ulimit -f 200; trap '' XFSZ; exec " + tsc::test::bin_path("bbstsc2")},
      options);
  if (local_system_date().day != today.day) GTEST_SKIP() << "the day changed during the test";
  test::expect_stop(result, "Disk full");
  const std::string kept = full.read("CALLERS.BBS");
  EXPECT_GT(kept.size(), 64u * 1024);
  EXPECT_LT(kept.size(), complete.size());
  EXPECT_EQ(kept, complete.substr(0, kept.size()));
}

}  // namespace
}  // namespace tsc::generator
