// bbstsc2's listing options on the real program, each in a scratch directory
// with logs of today's date: --last, --hide, --log, --json and --all-speeds,
// alone and combined. JSON Lines are read back with Debian's jq.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "generator/program.h"
#include "generator_test_support.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::generator {
namespace {

using test::kConfig;
using tsc::test::bin_path;
using tsc::test::run_program;
using tsc::test::RunResult;
using tsc::test::TempDir;

std::string today() {
  return run_date_text(local_system_date());
}

// One call of today: its start line at `time` and a message line five minutes on.
std::vector<std::string> call_at(const std::string& time, const std::string& name) {
  std::string later = time.substr(0, 3) + std::to_string(std::stoi(time.substr(3)) / 10 + 1) + "5";
  return {test::kSeparator, time + " " + name + " [1] - Town at 2400 bps " + today(),
          later + " message left"};
}

std::string log_of(const std::vector<std::vector<std::string>>& calls) {
  std::vector<std::string> lines;
  for (const auto& call : calls) lines.insert(lines.end(), call.begin(), call.end());
  return test::dos_text(lines);
}

// A day of four calls, the sysop's among them.
std::string day_log() {
  return log_of({call_at("09:00", "ANN LEE"), call_at("10:00", "Sysop"),
                 call_at("11:00", "BOB RAY"), call_at("12:00", "CY YOUNG")});
}

std::vector<std::string> listed_names(const TempDir& dir) {
  return test::names_in(test::rows_of_display_file(dir.read("CALLERS.BBS")));
}

struct ListCase {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> names;
};
void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.what;
}

class ListOptions : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListOptions, ListThoseCallsOfTheDay) {
  const ListCase& c = GetParam();
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  RunResult result = test::run_bbstsc2(dir, c.args);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(listed_names(dir), c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListOptions,
    ::testing::Values(
        ListCase{"none", {}, {"ANN LEE", "SYSOP", "BOB RAY", "CY YOUNG"}},
        ListCase{"last_0", {"--last", "0"}, {}}, ListCase{"last_1", {"--last", "1"}, {"CY YOUNG"}},
        ListCase{"last_3", {"--last=3"}, {"SYSOP", "BOB RAY", "CY YOUNG"}},
        ListCase{"last_more_than_the_day",
                 {"--last", "40"},
                 {"ANN LEE", "SYSOP", "BOB RAY", "CY YOUNG"}},
        ListCase{"hide_lower_case", {"--hide", "sysop"}, {"ANN LEE", "BOB RAY", "CY YOUNG"}},
        ListCase{"hide_mixed_case_with_a_blank",
                 {"--hide", "Bob Ray"},
                 {"ANN LEE", "SYSOP", "CY YOUNG"}},
        ListCase{"hide_two", {"--hide", "sysop", "--hide=ann lee"}, {"BOB RAY", "CY YOUNG"}},
        ListCase{"hide_nobody_of_the_day",
                 {"--hide", "ann"},
                 {"ANN LEE", "SYSOP", "BOB RAY", "CY YOUNG"}},
        // The sysop's call does not take a place among the last two.
        ListCase{"hide_then_last", {"--last", "2", "--hide", "cy young"}, {"SYSOP", "BOB RAY"}},
        ListCase{"unknown_arguments_passed_over",
                 {"/C", "--fast", "x"},
                 {"ANN LEE", "SYSOP", "BOB RAY", "CY YOUNG"}}));

TEST(ListOptionsFiles, WithoutOptionsAndWithTheDefaultLogTheDisplayFileIsTheSame) {
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log() + test::dos_text(test::example_log_lines(today())));
  ASSERT_EQ(test::run_bbstsc2(dir, {}).exit_code, 0);
  const std::string board_own = dir.read("CALLERS.BBS");
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "activity.1"}).exit_code, 0);
  EXPECT_EQ(dir.read("CALLERS.BBS"), board_own);
  ASSERT_EQ(test::run_bbstsc2(dir, {"--last", "99"}).exit_code, 0);
  EXPECT_EQ(dir.read("CALLERS.BBS"), board_own);
  // The board's own speeds look the same with every speed shown.
  ASSERT_EQ(test::run_bbstsc2(dir, {"--all-speeds"}).exit_code, 0);
  EXPECT_EQ(dir.read("CALLERS.BBS"), board_own);
}

TEST(ListOptionsFiles, NodeLogsMergeByStartTimeAndEqualTimesKeepTheOrderGiven) {
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", log_of({call_at("09:00", "ONE A"), call_at("10:30", "ONE B"),
                                  call_at("11:00", "ONE C")}));
  dir.write("ACTIVITY.2", log_of({call_at("08:00", "TWO A"), call_at("10:30", "TWO B"),
                                  call_at("12:00", "TWO C")}));
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "ACTIVITY.1", "--log", "ACTIVITY.2"}).exit_code, 0);
  EXPECT_EQ(listed_names(dir),
            (std::vector<std::string>{"TWO A", "ONE A", "ONE B", "TWO B", "ONE C", "TWO C"}));
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "ACTIVITY.2", "--log", "ACTIVITY.1"}).exit_code, 0);
  EXPECT_EQ(listed_names(dir),
            (std::vector<std::string>{"TWO A", "ONE A", "TWO B", "ONE B", "ONE C", "TWO C"}));
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "ACTIVITY.1", "--log", "ACTIVITY.2", "--last", "3",
                                    "--hide", "two c"})
                .exit_code,
            0);
  EXPECT_EQ(listed_names(dir), (std::vector<std::string>{"ONE B", "TWO B", "ONE C"}));
}

TEST(ListOptionsFiles, AMissingNodeLogStopsBeforeTheDisplayFileIsTouched) {
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  dir.write("CALLERS.BBS", "yesterday's screen");
  RunResult result = test::run_bbstsc2(dir, {"--log", "ACTIVITY.1", "--log", "ACTIVITY.2"});
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_NE(result.out.find("File not found in module BBSTSC2"), std::string::npos) << result.out;
  EXPECT_EQ(dir.read("CALLERS.BBS"), "yesterday's screen");
}

struct BadOption {
  const char* what;
  std::vector<std::string> args;
  const char* message;
};
void PrintTo(const BadOption& c, std::ostream* os) {
  *os << c.what;
}

class BadOptions : public ::testing::TestWithParam<BadOption> {};

TEST_P(BadOptions, AreRefusedBeforeAnyFileIsTouched) {
  const BadOption& c = GetParam();
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  dir.write("CALLERS.BBS", "yesterday's screen");
  RunResult result = test::run_bbstsc2(dir, c.args);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err,
            std::string("bbstsc2: ") + c.message + "\nTry 'bbstsc2 --help' for more.\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.read("CALLERS.BBS"), "yesterday's screen");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    ::testing::Values(
        BadOption{"last_word", {"--last", "ten"}, "--last needs a whole number of rows, not 'ten'"},
        BadOption{"last_negative", {"--last=-1"}, "--last needs a whole number of rows, not '-1'"},
        BadOption{"last_without_value", {"--last"}, "--last needs a value"},
        BadOption{"json_empty", {"--json="}, "--json needs a value"},
        BadOption{"hide_without_value", {"--hide"}, "--hide needs a value"}));

// jq -c -S over the whole file: each line's object with sorted keys, or the
// parser's complaint.
std::vector<std::string> jq_objects(const std::string& jq, const TempDir& dir,
                                    const std::string& name, RunResult& result) {
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  result = run_program(jq, {"-c", "-S", ".", name}, options);
  std::vector<std::string> objects;
  for (std::size_t from = 0, end; (end = result.out.find('\n', from)) != std::string::npos;
       from = end + 1) {
    objects.push_back(result.out.substr(from, end - from));
  }
  return objects;
}

// The UTC date now, as a run with TZ=UTC0 takes it and as ISO 8601 writes it.
struct UtcDay {
  std::string log_date;  // MM/DD/YY
  std::string iso;       // YYYY-MM-DD
};
UtcDay utc_today() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char log_date[16], iso[16];
  std::strftime(log_date, sizeof log_date, "%m/%d/%y", &utc);
  std::strftime(iso, sizeof iso, "%Y-%m-%d", &utc);
  return {log_date, iso};
}

TEST(ListOptionsJson, TheWorkedExampleReadsBackFieldByField) {
  std::string jq = tsc::test::find_on_path("jq");
  if (jq.empty()) GTEST_SKIP() << "jq is missing (Debian package jq; tools/install-deps has it)";
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  const UtcDay day = utc_today();
  dir.write("ACTIVITY.1", test::dos_text(test::example_log_lines(day.log_date)));
  tsc::test::RunOptions in_utc;
  in_utc.cwd = dir.path();
  in_utc.env = {"TZ=UTC0"};
  const RunResult run = run_program(bin_path("bbstsc2"), {"--json", "callers.jsonl"}, in_utc);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  if (utc_today().iso != day.iso) GTEST_SKIP() << "the day changed during the test";
  RunResult parsed;
  std::vector<std::string> objects = jq_objects(jq, dir, "callers.jsonl", parsed);
  ASSERT_EQ(parsed.exit_code, 0) << parsed.err;
  EXPECT_EQ(objects,
            (std::vector<std::string>{
                R"({"comment":false,"date":")" + day.iso +
                    R"(","downloads":1,"end":"carrier","messages":1,"minutes":26,)"
                    R"("new_user":false,"node":1,"paged":false,"place":"ANYTOWN, OK","seq":1,)"
                    R"("speed":14400,"start":")" +
                    day.iso + R"(T14:05:00+00:00","time":"14:05","user":"JOHN SMITH"})",
                R"({"comment":true,"date":")" + day.iso +
                    R"(","downloads":0,"end":"normal","messages":0,"minutes":12,)"
                    R"("new_user":true,"node":1,"paged":false,"place":"SPRINGFIELD","seq":2,)"
                    R"("speed":"local","start":")" +
                    day.iso + R"(T14:40:00+00:00","time":"14:40","user":"MARY JONES"})"}));
  // One object a line, LF-ended, and the display file as without --json.
  const std::string jsonl = dir.read("callers.jsonl");
  EXPECT_EQ(std::count(jsonl.begin(), jsonl.end(), '\n'), 2);
  EXPECT_EQ(test::rows_of_display_file(dir.read("CALLERS.BBS")),
            (std::vector<std::string>{test::kJohnSmithRow, test::kMaryJonesRowLocal}));
}

TEST(ListOptionsJson, LastHideAndNodeLogsApplyToTheJsonAsToTheScreen) {
  std::string jq = tsc::test::find_on_path("jq");
  if (jq.empty()) GTEST_SKIP() << "jq is missing (Debian package jq; tools/install-deps has it)";
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  dir.write("ACTIVITY.3", log_of({call_at("11:30", "NODE THREE")}));
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "ACTIVITY.1", "--log", "ACTIVITY.3", "--hide", "sysop",
                                    "--last", "3", "--json", "c.jsonl"})
                .exit_code,
            0);
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  RunResult result =
      run_program(jq, {"-r", R"(.user + "/" + (.node|tostring))", "c.jsonl"}, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "BOB RAY/1\nNODE THREE/3\nCY YOUNG/1\n");
  EXPECT_EQ(listed_names(dir), (std::vector<std::string>{"BOB RAY", "NODE THREE", "CY YOUNG"}));
}

TEST(ListOptionsJson, HostileNamesAndPlacesStayValidJson) {
  std::string jq = tsc::test::find_on_path("jq");
  if (jq.empty()) GTEST_SKIP() << "jq is missing (Debian package jq; tools/install-deps has it)";
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  // Quotes, backslashes, a tab, an ESC, a DEL, "@" and code page 437 letters.
  const std::string name =
      "A\"B\\C\tD\x1b"
      "E\x7f@\x81\x9a";
  const std::string place = "\"}{\\u0000\",\x01";
  dir.write("ACTIVITY.1", test::dos_text({test::kSeparator, "10:00 " + name + " [1] - " + place +
                                                                " at 2400 bps " + today()}));
  ASSERT_EQ(test::run_bbstsc2(dir, {"--json", "c.jsonl"}).exit_code, 0);
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  RunResult result = run_program(jq, {"-j", R"(.user, "|", .place, "\n")", "c.jsonl"}, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // As the row shows them: upper-cased a..z, control bytes and "@" as blanks,
  // code page 437 bytes as their glyphs.
  EXPECT_EQ(result.out, "A\"B\\C D E  \u00fc\u00dc|\"}{\\U0000\",\n");
}

TEST(ListOptionsJson, AJsonFileThatCannotBeWrittenStopsTheRunWithItsReason) {
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  RunResult result = test::run_bbstsc2(dir, {"--json", "no/such/dir/c.jsonl"});
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_NE(result.out.find("Path not found in module BBSTSC2"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace tsc::generator
