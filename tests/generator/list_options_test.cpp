// bbstsc2's listing options on the real program, each in a scratch directory
// with logs of today's date: --last, --hide, --log, --json and --all-speeds,
// alone and combined. JSON Lines are read back with Debian's jq.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <regex>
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

// Reads this process's local clock anew on each call. The program under test takes its own date
// from the system clock, so the log lines count as today's only while both see the same day and
// time zone.
std::string today() {
  return run_date_text(local_system_date());
}

// One call of today: its start line at `time` and a message line five minutes on.
std::vector<std::string> call_at(const std::string& time, const std::string& name) {
  // Keeps the hour, raises the tens digit of the minutes by one and ends in 5: "09:00" gives
  // "09:15" and "10:30" gives "10:45". Start minutes must lie below 50, or the result is no clock
  // time.
  std::string later = time.substr(0, 3) + std::to_string(std::stoi(time.substr(3)) / 10 + 1) + "5";
  // The separator comes first because it opens a call in the log. The start line carries the date
  // the program selects by; the message line has only a time and belongs to the call above it.
  return {test::kSeparator, time + " " + name + " [1] - Town at 2400 bps " + today(),
          later + " message left"};
}

// Joins the calls in the order given, without sorting, so a test that needs a log in time order
// must pass its calls that way.
std::string log_of(const std::vector<std::vector<std::string>>& calls) {
  std::vector<std::string> lines;
  for (const auto& call : calls) lines.insert(lines.end(), call.begin(), call.end());
  return test::dos_text(lines);
}

// A day of four calls, the sysop's among them.
std::string day_log() {
  // "Sysop" is in mixed case on purpose: the rows show names in upper case, so the tests expect
  // "SYSOP". The four names have no word in common, which lets a pattern pick out single callers.
  return log_of({call_at("09:00", "ANN LEE"), call_at("10:00", "Sysop"),
                 call_at("11:00", "BOB RAY"), call_at("12:00", "CY YOUNG")});
}

// Reads the names back from the rows between the frame's seven top and six bottom lines. The
// result is empty both for a day without calls and for a file of fewer than 13 lines. A name ends
// at the first pair of blanks, so it must hold no double blank itself.
std::vector<std::string> listed_names(const TempDir& dir) {
  return test::names_in(test::rows_of_display_file(dir.read("CALLERS.BBS")));
}

// One run of the program over day_log(): the arguments, and the names that must be left, in row
// order.
struct ListCase {
  // Shown by PrintTo when a case fails. The suite has no name generator, so the test names
  // themselves carry only an index.
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> names;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.what;
}

class ListOptions : public ::testing::TestWithParam<ListCase> {};

// Each case gets its own directory, so no CALLERS.BBS of an earlier case can be taken for the
// result.
TEST_P(ListOptions, ListThoseCallsOfTheDay) {
  const ListCase& c = GetParam();
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  RunResult result = test::run_bbstsc2(dir, c.args);
  // Checked before the display file is read, and fatal: after a failed run the names would say
  // nothing, while the program's error text does.
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(listed_names(dir), c.names);
}

// Hiding comes before counting, whatever the order of the arguments. In hide_then_last, CY YOUNG
// goes first and the last two of the other three are SYSOP and BOB RAY; counting first would leave
// BOB RAY alone. Names match as a whole, so "ann" hides nobody. "*o*" becomes "*O*" and hits
// SYSOP, BOB RAY and CY YOUNG, and "[!A-C]*" hides only SYSOP, the one name not starting with A, B
// or C.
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
                 {"ANN LEE", "SYSOP", "BOB RAY", "CY YOUNG"}},
        // Shell patterns, upper-cased and matched against the whole name.
        ListCase{"hide_pattern_prefix", {"--hide", "s*"}, {"ANN LEE", "BOB RAY", "CY YOUNG"}},
        ListCase{"hide_pattern_inside", {"--hide", "*o*"}, {"ANN LEE"}},
        ListCase{"hide_pattern_not_a_part",
                 {"--hide", "LEE*"},
                 {"ANN LEE", "SYSOP", "BOB RAY", "CY YOUNG"}},
        ListCase{"hide_pattern_any_one", {"--hide", "??? LEE"}, {"SYSOP", "BOB RAY", "CY YOUNG"}},
        ListCase{"hide_pattern_set", {"--hide", "[ab]*"}, {"SYSOP", "CY YOUNG"}},
        ListCase{"hide_pattern_none_of_a_range",
                 {"--hide", "[!A-C]*"},
                 {"ANN LEE", "BOB RAY", "CY YOUNG"}},
        ListCase{"hide_pattern_and_a_name", {"--hide", "*Y*", "--hide", "ann lee"}, {}},
        ListCase{"hide_pattern_then_last", {"--last", "1", "--hide", "C*"}, {"BOB RAY"}}));

// Compares whole files byte for byte, frame included, so an option that should change nothing must
// not move a single blank either.
TEST(ListOptionsFiles, WithoutOptionsAndWithTheDefaultLogTheDisplayFileIsTheSame) {
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  // Six calls in all, at 2400 bps, at 14400 bps and one local, so the --all-speeds run below meets
  // each of these forms.
  dir.write("ACTIVITY.1", day_log() + test::dos_text(test::example_log_lines(today())));
  ASSERT_EQ(test::run_bbstsc2(dir, {}).exit_code, 0);
  const std::string board_own = dir.read("CALLERS.BBS");
  // The file on disk is ACTIVITY.1, so this run also depends on log names being found whatever
  // their case.
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "activity.1"}).exit_code, 0);
  EXPECT_EQ(dir.read("CALLERS.BBS"), board_own);
  // 99 is more than the six calls of the log, so no row may be dropped.
  ASSERT_EQ(test::run_bbstsc2(dir, {"--last", "99"}).exit_code, 0);
  EXPECT_EQ(dir.read("CALLERS.BBS"), board_own);
  // The board's own speeds look the same with every speed shown.
  ASSERT_EQ(test::run_bbstsc2(dir, {"--all-speeds"}).exit_code, 0);
  EXPECT_EQ(dir.read("CALLERS.BBS"), board_own);
}

// Both logs have a call at 10:30. The merge has to be stable: the log named first on the command
// line wins the tie, which is why the second run swaps the options and expects only that pair to
// change places.
TEST(ListOptionsFiles, NodeLogsMergeByStartTimeAndEqualTimesKeepTheOrderGiven) {
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", log_of({call_at("09:00", "ONE A"), call_at("10:30", "ONE B"),
                                  call_at("11:00", "ONE C")}));
  // Starts before the first call of ACTIVITY.1 and ends after its last, so simply appending one
  // log to the other would give a wrong order.
  dir.write("ACTIVITY.2", log_of({call_at("08:00", "TWO A"), call_at("10:30", "TWO B"),
                                  call_at("12:00", "TWO C")}));
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "ACTIVITY.1", "--log", "ACTIVITY.2"}).exit_code, 0);
  EXPECT_EQ(listed_names(dir),
            (std::vector<std::string>{"TWO A", "ONE A", "ONE B", "TWO B", "ONE C", "TWO C"}));
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "ACTIVITY.2", "--log", "ACTIVITY.1"}).exit_code, 0);
  EXPECT_EQ(listed_names(dir),
            (std::vector<std::string>{"TWO A", "ONE A", "TWO B", "ONE B", "ONE C", "TWO C"}));
  // TWO C is hidden first, and the last three of the merged five are ONE B, TWO B and ONE C.
  // Taking the last three before hiding would leave only TWO B and ONE C; counting per log would
  // leave five rows.
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "ACTIVITY.1", "--log", "ACTIVITY.2", "--last", "3",
                                    "--hide", "two c"})
                .exit_code,
            0);
  EXPECT_EQ(listed_names(dir), (std::vector<std::string>{"ONE B", "TWO B", "ONE C"}));
}

// The first log is present and good, so the stop comes from the second one. All logs must
// therefore be found before the display file is opened for writing.
TEST(ListOptionsFiles, AMissingNodeLogStopsBeforeTheDisplayFileIsTouched) {
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  // A marker no run would write: if it is still there afterwards, the file was neither truncated
  // nor replaced.
  dir.write("CALLERS.BBS", "yesterday's screen");
  RunResult result = test::run_bbstsc2(dir, {"--log", "ACTIVITY.1", "--log", "ACTIVITY.2"});
  EXPECT_EQ(result.exit_code, 255);
  // Run-time stops are reported on standard output with exit code 255, unlike bad options, which
  // go to standard error with exit code 2.
  EXPECT_NE(result.out.find("File not found in module BBSTSC2"), std::string::npos) << result.out;
  EXPECT_EQ(dir.read("CALLERS.BBS"), "yesterday's screen");
}

// A command line the program must refuse. The message is only the middle of the error text; the
// test adds the program name before it and the hint about --help after it.
struct BadOption {
  const char* what;
  std::vector<std::string> args;
  const char* message;
};
// Has to stay beside BadOption in this namespace for GoogleTest to find it.
void PrintTo(const BadOption& c, std::ostream* os) {
  *os << c.what;
}

class BadOptions : public ::testing::TestWithParam<BadOption> {};

// The board's files are all in place and valid, so the option alone can be the reason for the
// refusal.
TEST_P(BadOptions, AreRefusedBeforeAnyFileIsTouched) {
  const BadOption& c = GetParam();
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  dir.write("CALLERS.BBS", "yesterday's screen");
  RunResult result = test::run_bbstsc2(dir, c.args);
  EXPECT_EQ(result.exit_code, 2);
  // The whole of standard error is compared, so one bad option must give exactly one message and
  // one hint, with nothing before or after.
  EXPECT_EQ(result.err,
            std::string("bbstsc2: ") + c.message + "\nTry 'bbstsc2 --help' for more.\n");
  // Nothing on standard output shows that the run was refused before it began its normal messages.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.read("CALLERS.BBS"), "yesterday's screen");
}

// The cases sit at the edges of what is accepted. 1441 is one above the 1440 minutes of a day, and
// 1997 is no leap year, so 02/29/97 does not exist. "TELNET" is one character over the five
// allowed, while "@0C@" and "A\tB" are short enough and fail only by their characters. An empty
// value after "=" is treated like a missing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    ::testing::Values(
        BadOption{"last_word", {"--last", "ten"}, "--last needs a whole number of rows, not 'ten'"},
        BadOption{"last_negative", {"--last=-1"}, "--last needs a whole number of rows, not '-1'"},
        BadOption{"last_without_value", {"--last"}, "--last needs a value"},
        BadOption{"json_empty", {"--json="}, "--json needs a value"},
        BadOption{"hide_without_value", {"--hide"}, "--hide needs a value"},
        BadOption{"day_of_no_month",
                  {"--day", "13/01/96"},
                  "--day needs a date MM/DD/YY or 'yesterday', not '13/01/96'"},
        BadOption{"day_that_does_not_exist",
                  {"--day=02/29/97"},
                  "--day needs a date MM/DD/YY or 'yesterday', not '02/29/97'"},
        BadOption{"day_with_a_full_year",
                  {"--day", "03/05/1996"},
                  "--day needs a date MM/DD/YY or 'yesterday', not '03/05/1996'"},
        BadOption{"day_tomorrow",
                  {"--day", "tomorrow"},
                  "--day needs a date MM/DD/YY or 'yesterday', not 'tomorrow'"},
        BadOption{"collapse_word",
                  {"--collapse", "ten"},
                  "--collapse needs a whole number of minutes up to 1440, not 'ten'"},
        BadOption{"collapse_above_a_day",
                  {"--collapse", "1441"},
                  "--collapse needs a whole number of minutes up to 1440, not '1441'"},
        BadOption{"speed_label_too_long",
                  {"--speed-label", "TELNET"},
                  "--speed-label needs up to 5 printable ASCII characters other than @, not "
                  "'TELNET'"},
        BadOption{"speed_label_with_a_code",
                  {"--speed-label", "@0C@"},
                  "--speed-label needs up to 5 printable ASCII characters other than @, not "
                  "'@0C@'"},
        BadOption{"speed_label_with_a_control_byte",
                  {"--speed-label", "A\tB"},
                  "--speed-label needs up to 5 printable ASCII characters other than @, not "
                  "'A\tB'"},
        BadOption{"status_empty", {"--status="}, "--status needs a value"}));

// ---------------------------------------------------------------- documented rows

struct RowsCase {
  // The label that PrintTo shows when a case fails.
  const char* what;
  // The second string is the complete content of the file, line ends included, and is written as
  // it stands.
  std::vector<std::pair<std::string, std::string>> logs;  // name and lines
  std::vector<std::string> args;
  // Complete rows with their colour codes, compared exactly, so column widths and code positions
  // are part of what is tested.
  std::vector<std::string> rows;
};
void PrintTo(const RowsCase& c, std::ostream* os) {
  *os << c.what;
}

// Pads the expected columns. The name column is 26 wide and the place column 25: "ANN LEE" takes
// 19 blanks and "TOWN" 21.
std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

// Two calls of ANN LEE seven minutes apart (the first ends at 09:06, the
// second starts at 09:15) with BOB RAY's between them.
std::string repeat_calls_log() {
  // The gap that --collapse measures runs from the end of one call to the start of the next: 09:06
  // to 09:15 is nine minutes. The second call spells the name "Ann Lee", so folding must not
  // depend on case. The calls differ in messages, downloads, paging and ending, so a folded row
  // shows where each of its fields comes from.
  return test::dos_text({test::kSeparator, "09:00 ANN LEE [1] - Town at 2400 bps " + today(),
                         "09:05 ANN LEE message left to ALL", "09:06 Paged sysop", test::kSeparator,
                         "09:12 BOB RAY [2] - City at 9600 bps " + today(), "09:14 Normal logoff",
                         test::kSeparator, "09:15 Ann Lee [1] - Town at 2400 bps " + today(),
                         "09:16 File A.ZIP downloaded", "09:30 DROPPING CARRIER"});
}

// Both calls in one row: the start of the first, 6 + 15 = 21 minutes on line rather than the 30
// from 09:00 to 09:30, the sums of messages and downloads, the P of the first call and the X of
// the second call's ending.
const std::string kAnnFolded = "@09@09:00@0E@ ANN LEE" + blanks(19) + "@0A@TOWN" + blanks(21) +
                               "@0D@@0D@ 2400 @0F@21  @0F@ 1   1@0E@ PX";
// The first call alone: 09:00 to 09:06 is 6 minutes, with one message, no download, a page and a
// normal end.
const std::string kAnnFirst = "@09@09:00@0E@ ANN LEE" + blanks(19) + "@0A@TOWN" + blanks(21) +
                              "@0D@@0D@ 2400 @0F@ 6  @0F@ 1   0@0E@ PN";
// The second call alone: 09:15 to 09:30 is 15 minutes, with one download and a dropped carrier.
// The name is in upper case although the log has it mixed.
const std::string kAnnSecond = "@09@09:15@0E@ ANN LEE" + blanks(19) + "@0A@TOWN" + blanks(21) +
                               "@0D@@0D@ 2400 @0F@15  @0F@ 0   1@0E@  X";
// 09:12 to 09:14 is 2 minutes. This row has to come out the same whether or not the calls around
// it are folded.
const std::string kBob = "@09@09:12@0E@ BOB RAY" + blanks(19) + "@0A@CITY" + blanks(21) +
                         "@0D@@0D@ 9600 @0F@ 2  @0F@ 0   0@0E@  N";

// An hour's call at a telnet bridge's rate.
std::string telnet_log() {
  // The rate has six digits, one more than the five places of the speed column, so how it is shown
  // depends on the options.
  return test::dos_text({test::kSeparator, "10:00 TEL NET [1] - Far at 115200 bps " + today(),
                         "11:00 Normal logoff"});
}

// The argument is everything between the first "@0D@" and the next "@0F@". With a speed shown that
// is a second "@0D@", five characters and a blank; without one it is just five blanks, with no
// second code.
std::string telnet_row(const std::string& speed) {
  return "@09@10:00@0E@ TEL NET" + blanks(19) + "@0A@FAR" + blanks(22) + "@0D@" + speed +
         "@0F@60  @0F@ 0   0@0E@  N";
}

// The log ends right after the start line, so the call has no later time to count to and its row
// shows 0 minutes and a normal end.
std::string node_log(const std::string& time, const std::string& name, const std::string& place) {
  return test::dos_text(
      {test::kSeparator, time + " " + name + " [1] - " + place + " at 14400 bps " + today()});
}

class DocumentedRows : public ::testing::TestWithParam<RowsCase> {};

// The logs are written by the names the case gives, since --log and the node numbers depend on
// those names.
TEST_P(DocumentedRows, AreWrittenByteForByte) {
  const RowsCase& c = GetParam();
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  for (const auto& [name, bytes] : c.logs) dir.write(name, bytes);
  RunResult result = test::run_bbstsc2(dir, c.args);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(test::rows_of_display_file(dir.read("CALLERS.BBS")), c.rows);
}

// The limit of --collapse is inclusive: with a gap of nine minutes, 9 folds and 8 does not.
// Folding comes before --last, so collapse_then_last leaves BOB RAY and not ANN LEE's second call.
// A speed label wins over --all-speeds, which shows 115200 as 115K. The node mark takes five
// places from the end of the place column, so the 21 characters of "A place of twenty-two" are cut
// to 20; with a single log no mark is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentedRows,
    ::testing::Values(RowsCase{"collapse_folds_across_another_caller",
                               {{"ACTIVITY.1", repeat_calls_log()}},
                               {"--collapse", "10"},
                               {kAnnFolded, kBob}},
                      RowsCase{"collapse_up_to_the_minute",
                               {{"ACTIVITY.1", repeat_calls_log()}},
                               {"--collapse=9"},
                               {kAnnFolded, kBob}},
                      RowsCase{"collapse_a_minute_short",
                               {{"ACTIVITY.1", repeat_calls_log()}},
                               {"--collapse", "8"},
                               {kAnnFirst, kBob, kAnnSecond}},
                      RowsCase{"collapse_then_last",
                               {{"ACTIVITY.1", repeat_calls_log()}},
                               {"--last", "1", "--collapse", "10"},
                               {kBob}},
                      RowsCase{"hide_then_collapse",
                               {{"ACTIVITY.1", repeat_calls_log()}},
                               {"--collapse", "10", "--hide", "bob*"},
                               {kAnnFolded}},
                      RowsCase{"six_digits_without_options",
                               {{"ACTIVITY.1", telnet_log()}},
                               {},
                               {telnet_row("     ")}},
                      RowsCase{"six_digits_in_thousands",
                               {{"ACTIVITY.1", telnet_log()}},
                               {"--all-speeds"},
                               {telnet_row("@0D@ 115K ")}},
                      RowsCase{"speed_label",
                               {{"ACTIVITY.1", telnet_log()}},
                               {"--speed-label", "TELNT"},
                               {telnet_row("@0D@TELNT ")}},
                      RowsCase{"short_speed_label_right_aligned",
                               {{"ACTIVITY.1", telnet_log()}},
                               {"--speed-label=NET"},
                               {telnet_row("@0D@  NET ")}},
                      RowsCase{"speed_label_before_all_speeds",
                               {{"ACTIVITY.1", telnet_log()}},
                               {"--all-speeds", "--speed-label", "TELNT"},
                               {telnet_row("@0D@TELNT ")}},
                      RowsCase{
                          "node_mark_with_two_logs",
                          {{"ACTIVITY.1", node_log("10:00", "ONE", "Anytown, OK")},
                           {"ACTIVITY.12", node_log("11:00", "TWELVE", "A place of twenty-two")}},
                          {"--log", "ACTIVITY.1", "--log", "ACTIVITY.12", "--node-mark"},
                          {"@09@10:00@0E@ ONE" + blanks(23) + "@0A@ANYTOWN, OK" + blanks(9) +
                               "@0B@  #1 @0D@@0D@14400 @0F@ 0  @0F@ 0   0@0E@  N",
                           "@09@11:00@0E@ TWELVE" + blanks(20) + "@0A@A PLACE OF TWENTY-TW" +
                               "@0B@ #12 @0D@@0D@14400 @0F@ 0  @0F@ 0   0@0E@  N"}},
                      RowsCase{"node_mark_with_one_log",
                               {{"ACTIVITY.1", node_log("10:00", "ONE", "Anytown, OK")}},
                               {"--node-mark"},
                               {"@09@10:00@0E@ ONE" + blanks(23) + "@0A@ANYTOWN, OK" + blanks(14) +
                                "@0D@@0D@14400 @0F@ 0  @0F@ 0   0@0E@  N"}}));

// ---------------------------------------------------------------- other days

TEST(ListOptionsDay, ListsTheCallsOfThatDayInTheBoardsOwnFrame) {
  // Taken once, so that all dates of the test are counted from the same day and a change of day
  // can be noticed later.
  const CalendarDate now = local_system_date();
  const std::string yesterday = run_date_text(day_before(now));
  const std::string before = run_date_text(day_before(day_before(now)));
  // Like call_at, but for any date and without a message line, since only the date matters here.
  auto call_of = [](const std::string& date, const std::string& name) {
    return std::vector<std::string>{test::kSeparator,
                                    "10:00 " + name + " [1] - Town at 2400 bps " + date};
  };
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  // One of yesterday's calls stands after today's. The program must therefore look through the
  // whole log and cannot stop at the first call of another day.
  dir.write("ACTIVITY.1", log_of({call_of(before, "TWO DAYS AGO"), call_of(yesterday, "YESTERDAY"),
                                  call_of(today(), "TODAY"), call_of(yesterday, "LATE ENTRY")}));
  // The run without options gives the frame that the other days are compared with.
  ASSERT_EQ(test::run_bbstsc2(dir).exit_code, 0);
  const std::string plain = dir.read("CALLERS.BBS");
  const std::vector<std::string> plain_rows = test::rows_of_display_file(plain);
  // Today's date given in full must do the same as no option, and a day without calls must still
  // write a complete frame with no rows.
  struct {
    std::vector<std::string> args;
    std::vector<std::string> names;
  } cases[] = {
      {{}, {"TODAY"}},
      {{"--day", "yesterday"}, {"YESTERDAY", "LATE ENTRY"}},
      {{"--day", before}, {"TWO DAYS AGO"}},
      {{"--day=" + run_date_text(now)}, {"TODAY"}},
      {{"--day", "01/01/80"}, {}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(test::run_bbstsc2(dir, c.args).exit_code, 0);
    // Checked after the run and before its result is used: past midnight "today" and "yesterday"
    // mean other days to the program than to the log written above.
    if (local_system_date().day != now.day) GTEST_SKIP() << "the day changed during the test";
    const std::string listed = dir.read("CALLERS.BBS");
    EXPECT_EQ(test::names_in(test::rows_of_display_file(listed)), c.names);
    // The frame is the board's own, whatever day is listed: the same lines
    // around the rows as a run for today.
    std::string frame = listed, plain_frame = plain;
    // Each row is cut out with its CR LF, two bytes more than its text, so that only the frame is
    // left. The rows were read from this same text, so the search finds them.
    for (const std::string& row : test::rows_of_display_file(listed)) {
      frame.erase(frame.find(row + "\r\n"), row.size() + 2);
    }
    // The same for the run of today, whose rows differ from those of the listed day.
    for (const std::string& row : plain_rows) {
      plain_frame.erase(plain_frame.find(row + "\r\n"), row.size() + 2);
    }
    EXPECT_EQ(frame, plain_frame);
  }
}

// jq -c -S over the whole file: each line's object with sorted keys, or the
// parser's complaint.
std::vector<std::string> jq_objects(const std::string& jq, const TempDir& dir,
                                    const std::string& name, RunResult& result) {
  // Runs in the scratch directory, so that `name` can be given as the program was given it.
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  // Sorted keys make the expected texts independent of the order in which the program writes its
  // keys. The result goes back to the caller, who must check the exit code before trusting the
  // objects.
  result = run_program(jq, {"-c", "-S", ".", name}, options);
  std::vector<std::string> objects;
  // Splits at each LF; text after the last LF would be left out, but jq ends each object with one.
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
// today() would not do here: it follows the time zone of this process, and near midnight that can
// be another date than the one in UTC.
UtcDay utc_today() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char log_date[16], iso[16];
  std::strftime(log_date, sizeof log_date, "%m/%d/%y", &utc);
  std::strftime(iso, sizeof iso, "%Y-%m-%d", &utc);
  return {log_date, iso};
}

// The run is held to UTC so that the start times have a known offset, +00:00, and can be compared
// as fixed text.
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
  // The program read the clock after the log was dated. If the date changed in between, it looked
  // for another day's calls, and the test has nothing to compare.
  if (utc_today().iso != day.iso) GTEST_SKIP() << "the day changed during the test";
  RunResult parsed;
  std::vector<std::string> objects = jq_objects(jq, dir, "callers.jsonl", parsed);
  ASSERT_EQ(parsed.exit_code, 0) << parsed.err;
  // Minutes come from the log's times: 14:05 to 14:31 is 26, and 14:40 to 14:52 is 12. The speed
  // is a number for a modem call but the string "local" for a local one, and the node is taken
  // from the extension of ACTIVITY.1.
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
  // Two line feeds for two objects: the last line is ended as well, and no object is spread over
  // several lines.
  EXPECT_EQ(std::count(jsonl.begin(), jsonl.end(), '\n'), 2);
  EXPECT_EQ(test::rows_of_display_file(dir.read("CALLERS.BBS")),
            (std::vector<std::string>{test::kJohnSmithRow, test::kMaryJonesRowLocal}));
}

// Without the sysop four calls are left, and the last three of the merged list are BOB RAY, NODE
// THREE and CY YOUNG. The JSON and the screen must agree on that choice and on its order.
TEST(ListOptionsJson, LastHideAndNodeLogsApplyToTheJsonAsToTheScreen) {
  std::string jq = tsc::test::find_on_path("jq");
  if (jq.empty()) GTEST_SKIP() << "jq is missing (Debian package jq; tools/install-deps has it)";
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  // Starts at 11:30, between two calls of the other log, so the node numbers in the result
  // alternate 1, 3, 1.
  dir.write("ACTIVITY.3", log_of({call_at("11:30", "NODE THREE")}));
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "ACTIVITY.1", "--log", "ACTIVITY.3", "--hide", "sysop",
                                    "--last", "3", "--json", "c.jsonl"})
                .exit_code,
            0);
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  // The node is a number, and jq refuses to add a number to a string, hence tostring.
  RunResult result =
      run_program(jq, {"-r", R"(.user + "/" + (.node|tostring))", "c.jsonl"}, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "BOB RAY/1\nNODE THREE/3\nCY YOUNG/1\n");
  EXPECT_EQ(listed_names(dir), (std::vector<std::string>{"BOB RAY", "NODE THREE", "CY YOUNG"}));
}

// In the name below, the literal is split after \x1b because a hexadecimal escape would take the
// following E as one more digit.
TEST(ListOptionsJson, HostileNamesAndPlacesStayValidJson) {
  std::string jq = tsc::test::find_on_path("jq");
  if (jq.empty()) GTEST_SKIP() << "jq is missing (Debian package jq; tools/install-deps has it)";
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  // Quotes, backslashes, a tab, an ESC, a DEL, "@" and code page 437 letters.
  const std::string name =
      "A\"B\\C\tD\x1b"
      "E\x7f@\x81\x9a";
  // Written unescaped, this would end the JSON string and its object. The backslash sequence is
  // plain text in the log, so it must be escaped too and come back as text, not as a NUL.
  const std::string place = "\"}{\\u0000\",\x01";
  dir.write("ACTIVITY.1", test::dos_text({test::kSeparator, "10:00 " + name + " [1] - " + place +
                                                                " at 2400 bps " + today()}));
  ASSERT_EQ(test::run_bbstsc2(dir, {"--json", "c.jsonl"}).exit_code, 0);
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  // With -j jq adds no line ends and no quotes, so the output is the bare text of both fields and
  // the one line feed the filter asks for.
  RunResult result = run_program(jq, {"-j", R"(.user, "|", .place, "\n")", "c.jsonl"}, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // As the row shows them: upper-cased a..z, control bytes and "@" as blanks,
  // code page 437 bytes as their glyphs.
  EXPECT_EQ(result.out, "A\"B\\C D E  \u00fc\u00dc|\"}{\\U0000\",\n");
}

// Folding happens before the objects are numbered, so BOB RAY gets seq 2 although two calls of ANN
// LEE surround his.
TEST(ListOptionsJson, WithCollapseEachObjectSaysHowManyCallsItsRowHolds) {
  std::string jq = tsc::test::find_on_path("jq");
  if (jq.empty()) GTEST_SKIP() << "jq is missing (Debian package jq; tools/install-deps has it)";
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", repeat_calls_log());
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  // Joins the number of calls, the sequence number, the minutes and the ending into one line for
  // each object.
  const std::string fields = R"(.user + "/" + (.calls|tostring) + "/" + (.seq|tostring) + "/" +)"
                             R"( (.minutes|tostring) + "/" + .end)";
  ASSERT_EQ(test::run_bbstsc2(dir, {"--collapse", "10", "--json", "c.jsonl"}).exit_code, 0);
  RunResult folded = run_program(jq, {"-r", fields, "c.jsonl"}, options);
  ASSERT_EQ(folded.exit_code, 0) << folded.err;
  // ANN LEE's row holds two calls of 6 + 15 = 21 minutes and takes its ending from the second; BOB
  // RAY's holds one call of 2 minutes.
  EXPECT_EQ(folded.out, "ANN LEE/2/1/21/carrier\nBOB RAY/1/2/2/normal\n");
  // Without --collapse the objects have no such key.
  ASSERT_EQ(test::run_bbstsc2(dir, {"--json", "c.jsonl"}).exit_code, 0);
  // Three lines for three unfolded calls, which also shows that the second run replaced the file
  // and did not append to it.
  RunResult plain = run_program(jq, {"-r", R"(has("calls"))", "c.jsonl"}, options);
  EXPECT_EQ(plain.out, "false\nfalse\nfalse\n");
}

// ---------------------------------------------------------------- the status file

TEST(ListOptionsStatus, TheObjectCountsTheListedCallsOfEachNodeAndNamesTheLast) {
  std::string jq = tsc::test::find_on_path("jq");
  if (jq.empty()) GTEST_SKIP() << "jq is missing (Debian package jq; tools/install-deps has it)";
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  // Byte 0x1A ends a DOS text file. What follows it must be neither read nor counted.
  dir.write("ACTIVITY.3", log_of({call_at("11:30", "NODE THREE")}) + "\x1A never read");
  // Taken just before and just after the run, to bracket the time the program writes.
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(test::run_bbstsc2(dir, {"--log", "ACTIVITY.1", "--log", "ACTIVITY.3", "--hide", "sysop",
                                    "--last", "1", "--collapse", "600", "--status", "status.json"})
                .exit_code,
            0);
  const std::time_t after = std::time(nullptr);
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  // The time of the run differs each time, so it is taken out here and checked on its own below.
  RunResult rest = run_program(jq, {"-c", "-S", "del(.run)", "status.json"}, options);
  ASSERT_EQ(rest.exit_code, 0) << rest.err;
  // Both logs in full, with the hidden call's lines included, but without the 0x1A and the text
  // behind it.
  const std::size_t log_bytes = day_log().size() + log_of({call_at("11:30", "NODE THREE")}).size();
  char iso_today[16];
  std::tm local{};
  localtime_r(&before, &local);
  // Made from `before` in local time, the same clock that dated the log.
  std::strftime(iso_today, sizeof iso_today, "%Y-%m-%d", &local);
  EXPECT_EQ(rest.out, R"({"calls":4,"date":")" + std::string(iso_today) +
                          R"(","last":{"node":1,"time":"12:00","user":"CY YOUNG"},)"
                          R"("log_bytes":)" +
                          std::to_string(log_bytes) +
                          R"(,"nodes":[{"calls":3,"node":1},{"calls":1,"node":3}]})"
                          "\n");
  // The run's time, local with its offset, within the run.
  RunResult run = run_program(jq, {"-r", ".run", "status.json"}, options);
  // The offset must be written in figures with its sign; a "Z" for UTC would not match. The line
  // feed at the end is jq's.
  ASSERT_TRUE(
      std::regex_match(run.out, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d\n)")))
      << run.out;
  std::tm wall{};
  char sign = '+';
  int offset_hours = 0, offset_minutes = 0;
  // %d reads figures with a leading zero, such as "08", as decimal. The sign of the offset is read
  // as a character so that it can apply to hours and minutes alike.
  std::sscanf(run.out.c_str(), "%d-%d-%dT%d:%d:%d%c%d:%d", &wall.tm_year, &wall.tm_mon,
              &wall.tm_mday, &wall.tm_hour, &wall.tm_min, &wall.tm_sec, &sign, &offset_hours,
              &offset_minutes);
  // struct tm counts years from 1900 and months from 0.
  wall.tm_year -= 1900;
  wall.tm_mon -= 1;
  // The sign covers the whole offset: -03:30 is -(3 * 3600 + 30 * 60) = -12600 seconds.
  const long offset = (sign == '-' ? -1 : 1) * (offset_hours * 3600L + offset_minutes * 60L);
  // timegm reads the fields as UTC, so the offset has to come off: 12:00 at +02:00 is 10:00 UTC.
  const std::time_t when = timegm(&wall) - offset;
  // Both bounds are inclusive, since the times are whole seconds and a quick run can begin and end
  // in the same one.
  EXPECT_GE(when, before);
  EXPECT_LE(when, after);
  // One line, and no call listed gives a null.
  const std::string status = dir.read("status.json");
  EXPECT_EQ(std::count(status.begin(), status.end(), '\n'), 1);
  ASSERT_EQ(test::run_bbstsc2(dir, {"--day", "01/01/80", "--status", "status.json"}).exit_code, 0);
  // A log without listed calls keeps its entry, with a count of 0. There is no -S here, so the
  // keys appear in the order the program wrote them, node before calls.
  RunResult none = run_program(jq, {"-c", "[.calls, .last, .nodes]", "status.json"}, options);
  EXPECT_EQ(none.out, "[0,null,[{\"node\":1,\"calls\":0}]]\n");
}

// The status file is written after the JSON file, so a program watching it does not see a new
// status from a run that failed on the JSON.
TEST(ListOptionsStatus, ARunThatStopsLeavesTheOldFile) {
  TempDir dir;
  dir.write("BBSTSC.CFG", kConfig);
  dir.write("ACTIVITY.1", day_log());
  dir.write("status.json", "old");
  // The JSON file's directory is missing: the run stops before the status is written.
  RunResult result =
      test::run_bbstsc2(dir, {"--json", "no/such/dir/c.jsonl", "--status", "status.json"});
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(dir.read("status.json"), "old");
  // Now the status path itself cannot be opened, which must stop the run with a reason and not
  // pass unnoticed.
  RunResult missing = test::run_bbstsc2(dir, {"--status", "no/such/dir/status.json"});
  EXPECT_EQ(missing.exit_code, 255);
  EXPECT_NE(missing.out.find("Path not found in module BBSTSC2"), std::string::npos) << missing.out;
}

// The directories in the path do not exist and the program must not create them; the stop has to
// name the path as the cause.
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
