// The run-time stops of the real program, each in a scratch directory laid
// out as a board's program directory.
#include <gtest/gtest.h>

#include <filesystem>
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
        // A run that stops leaves the old display file as it was: the new one
        // is put in its place only when complete.
        StopCase{"no_configuration_and_the_old_display_file_stays",
                 {{"ACTIVITY.1", ""}, {"CALLERS.BBS", kOldScreen}},
                 "File not found",
                 "",
                 "CALLERS.BBS",
                 kOldScreen},
        StopCase{
            "a_configuration_of_two_items_and_the_old_display_file_stays",
            {{"ACTIVITY.1", ""}, {"BBSTSC.CFG", "OFF\r\n 0 \r\n"}, {"CALLERS.BBS", kOldScreen}},
            "Input past end of file",
            "",
            "CALLERS.BBS",
            kOldScreen},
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
// and a limit on the file size standing for the disk that fills up: the stop
// is "Disk full", and the old display file stays as it was, with nothing beside it. Whether the
// shell leaves the file-size signal to end the program or ignores it, the generator takes it as a
// failed write.
TEST(GeneratorStop, ADiskThatFillsUpLeavesTheOldDisplayFile) {
  const CalendarDate today = local_system_date();
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    lines.push_back("10:00 CALLER NUMBER " + std::to_string(i) + " [1] - Town at 2400 bps " +
                    run_date_text(today));
    lines.push_back(test::kSeparator);
  }
  const std::string log = test::dos_text(lines);
  for (const char* signal_setting : {"trap '' XFSZ; ", ""}) {
    TempDir full;
    test::lay_out(full,
                  {{"BBSTSC.CFG", kConfig}, {"ACTIVITY.1", log}, {"CALLERS.BBS", kOldScreen}});
    tsc::test::RunOptions options;
    options.cwd = full.path();
    RunResult result =
        tsc::test::run_program("/bin/sh",
                               {"-c", std::string("ulimit -f 200; ") + signal_setting + "exec " +
                                          tsc::test::bin_path("bbstsc2")},
                               options);
    if (local_system_date().day != today.day) GTEST_SKIP() << "the day changed during the test";
    test::expect_stop(result, "Disk full");
    EXPECT_EQ(full.read("CALLERS.BBS"), kOldScreen) << signal_setting;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(full.path()))
      ++entries;
    EXPECT_EQ(entries, 3u) << signal_setting;
  }
}

}  // namespace
}  // namespace tsc::generator
