// The logs that tsc-sample-log writes for the demo and the benchmark, read
// by the generator as the board's own log would be.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "generator_test_support.h"
#include "sample_log/activity_logs.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::generator {
namespace {

TEST(SampleLog, TheBundledSampleListsTheCallsOfItsDate) {
  // The log writes dates as month/day/year while rows_of_log is given day, month, year, so
  // "03/05/96" is asked for below as {5, 3, 1996}.
  std::string log = sample_log::fill_sample_template(sample_log::bundled_sample_template(),
                                                     "03/05/96", "03/04/96");
  EXPECT_EQ(log.find('{'), std::string::npos) << "a placeholder left in the log";
  // The first LF must sit right after the first CR. A log with no line end fails too, because npos
  // + 1 wraps to 0 and no longer equals npos.
  EXPECT_EQ(log.find("\n"), log.find("\r\n") + 1) << "lines end with CR LF";
  std::vector<std::string> rows = test::rows_of_log(log, {5, 3, 1996});
  EXPECT_EQ(test::names_in(rows),
            (std::vector<std::string>{"DAVE MILLER", "LINDA CARTER", "ROBERT KING", "SYSOP",
                                      "MARK JOHNSON", "AMY CHEN", "NIGHT OWL"}));
  // Each kind of call the sample is there to show.
  std::string all;
  // The added newline lets the patterns below that end in "\n" match only at the end of a row.
  for (const std::string& row : rows) all += row + "\n";
  for (const char* shown : {"@0A@N@8B@", "@0D@local ", "@0E@C N", "  X\n", "  E\n", " PN\n"}) {
    EXPECT_NE(all.find(shown), std::string::npos) << shown;
  }
  // The second date given to the template, the day before, has two rows of its own.
  EXPECT_EQ(test::rows_of_log(log, {4, 3, 1996}).size(), 2u);
}

TEST(SampleLog, TheToolWritesTheSampleWithTheDateAsked) {
  tsc::test::TempDir dir;
  tsc::test::RunResult r =
      tsc::test::run_program(tsc::test::bin_path("tsc-sample-log"),
                             {"--date", "11/12/95", "sample", dir.file("ACTIVITY.1")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string log = dir.read("ACTIVITY.1");
  // Only one date is passed to the tool, so the two rows expected on {11, 11, 1995} show that it
  // works out the day before itself.
  EXPECT_EQ(test::rows_of_log(log, {12, 11, 1995}).size(), 7u);
  EXPECT_EQ(test::rows_of_log(log, {11, 11, 1995}).size(), 2u);
}

TEST(SampleLog, ALargeLogHoldsEveryKindOfLineAndARowForEachCallOfTheDay) {
  tsc::test::TempDir dir;
  // Binary mode keeps line ends untranslated, so the file's size can equal summary.bytes.
  std::FILE* out = std::fopen(dir.file("ACTIVITY.1").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  sample_log::LargeLogRequest request;
  // 2 << 20 is 2,097,152 bytes, a minimum that the log may exceed.
  request.bytes = 2 << 20;
  request.run_date = "03/05/96";
  request.percent_of_day = 10;
  sample_log::LargeLogSummary summary;
  ASSERT_TRUE(sample_log::write_large_log(out, request, &summary));
  // Closing flushes buffered output, so it has to come before the read.
  ASSERT_EQ(std::fclose(out), 0);
  std::string log = dir.read("ACTIVITY.1");
  EXPECT_EQ(log.size(), summary.bytes);
  EXPECT_GE(log.size(), request.bytes);
  EXPECT_GT(summary.calls, 5000u);
  // The share asked for is 10 percent, accepted between a twentieth and a fifth: 6000 calls would
  // allow 301 to 1199.
  EXPECT_GT(summary.calls_of_day, summary.calls / 20);
  EXPECT_LT(summary.calls_of_day, summary.calls / 5);
  for (const std::string& text : std::vector<std::string>{
           "message left", "File", "downloaded", "DROPPING CARRIER", "EXCEEDED", "Paged sysop",
           "Comment to sysop", "New user added", " 1200 bps", " 2400 bps", " 4800 bps", " 9600 bps",
           "14400 bps", "28800 bps", " on locally", "] - ", " at ", std::string(52, '-')}) {
    EXPECT_NE(log.find(text), std::string::npos) << text;
  }
  // The generator's own reading must agree with the writer's count.
  EXPECT_EQ(test::rows_of_log(log, {5, 3, 1996}).size(), summary.calls_of_day);
}

}  // namespace
}  // namespace tsc::generator
