/*
 * Tests how log lines become calls, on two levels. The CallParser tests feed padded lines straight
 * to one parser and look at the record it holds, usually with the call still open. The CallStream
 * tests give a whole log as bytes to rows_of_log and look at the finished rows, so there
 * separators, line ends and the end of the log decide where a call closes. A call opens only on a
 * line that carries the run date, so the dates in the sample lines matter as much as their words.
 */
#include "generator/call_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator_test_support.h"

namespace tsc::generator {
namespace {

using test::dos_text;
using test::example_log_lines;
using test::kJohnSmithRow;
using test::kMaryJonesRowFast;
using test::kMaryJonesRowLocal;
using test::kSeparator;
using test::names_in;
using test::rows_of_log;

// Month first, as the log writes it; the same day is {5, 3, 1996}, day first, where a date is
// passed as numbers.
constexpr std::string_view kRunDate = "03/05/96";

// What a call record holds after some lines; the letters are comment, paged
// and end flag in the order of the row.
struct Call {
  // False until a start line of the run date has been seen; the other fields then still hold their
  // blanks.
  bool in_call;
  std::string user_name;
  std::string place;
  std::string speed_cell;
  std::string mark;
  // Compared exactly although they are floats: the cases give small whole numbers, which a float
  // holds without rounding.
  float minutes, messages, downloads;
  std::string letters;
};

// The resize cuts as well as pads. A longer line loses what lies past the last column, which is
// how the cases with keywords near column 120 work.
std::string padded(std::string line) {
  line.resize(kLineColumns, ' ');
  return line;
}

// Runs the lines through a fresh parser and copies out what its record holds after the last one.
// Nothing closes the call here, so its counts are still there to be read.
Call call_after(const std::vector<std::string>& lines) {
  CallParser parser(kRunDate);
  // Each line stays as it was while the parser may look at it again.
  std::vector<std::string> buffers;
  // All lines are stored before the first is parsed, since a push_back may move the strings
  // already in the vector while the parser still refers to them.
  for (const std::string& line : lines) buffers.push_back(padded(line));
  for (const std::string& line : buffers) parser.handle_line(LogLine(line));
  const CallRecord& r = parser.record();
  // The braces make a string of exactly three characters, blanks included: a call that ended with
  // a page to the sysop and no carrier drop gives " PN".
  return {r.in_call,
          r.user_name,
          r.place,
          r.speed_cell,
          r.mark,
          r.counts.minutes,
          r.counts.messages,
          r.counts.downloads,
          std::string{r.letters.comment_flag, r.letters.paged_flag, r.letters.end_flag}};
}

// Uses EXPECT throughout, so one run shows every field that differs; the case's description is the
// only thing that tells which row of the table failed.
void expect_call(const Call& got, const Call& want, const std::string& what) {
  EXPECT_EQ(got.in_call, want.in_call) << what;
  EXPECT_EQ(got.user_name, want.user_name) << what;
  EXPECT_EQ(got.place, want.place) << what;
  EXPECT_EQ(got.speed_cell, want.speed_cell) << what;
  EXPECT_EQ(got.mark, want.mark) << what;
  EXPECT_EQ(got.minutes, want.minutes) << what;
  EXPECT_EQ(got.messages, want.messages) << what;
  EXPECT_EQ(got.downloads, want.downloads) << what;
  EXPECT_EQ(got.letters, want.letters) << what;
}

// The lines are given unpadded; call_after brings them to full width.
struct ParserCase {
  const char* what;
  std::vector<std::string> lines;
  Call call;
};

// Carries the run date and so opens a call. The cases that add lines count their minutes from its
// 14:05, so a line at 14:30 makes 25.
const std::string kStart = "14:05 JOHN SMITH [12] - Anytown, OK at 14400 bps 03/05/96";
const std::string kNewUser = "@0A@N@8B@";

// Each case pins one rule of the parser. Names start in column 7 and stop two columns before the
// bracket: with "[" in column 9, "JX[" gives "J", and with "[" in column 8 nothing is left, so the
// name stays a single blank. Minutes run from the start time to the last line that could be
// counted: 23:50 to 00:10 gives 20, and the line at 01:05 leaves that 20 alone.
TEST(CallParser, FollowsACallThroughItsLines) {
  const std::vector<std::string> example = example_log_lines();
  // The expected letters come from the last line alone: a page followed by another line leaves no
  // P. The column limit is met in two ways: 5 characters and 110 blanks put "message left" at
  // column 116, so only "messa" remains, while 5 and 100 put "DROPPING CARRIER" in columns 106 to
  // 121 and cost it one letter. Both lines still count for the time, hence 2 minutes.
  const std::vector<ParserCase> cases = {
      {"the first call of the example, before its separator",
       {example.begin(), example.begin() + 6},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", " ", 26, 1, 1, "  X"}},
      {"the second call of the example, after the first one closed",
       {example.begin() + 7, example.end()},
       {true, "Mary Jones", "Springfield", "@0D@local ", kNewUser, 12, 0, 0, "C N"}},
      {"a call of one line",
       {kStart},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", " ", 0, 0, 0, "  N"}},
      {"a call start line without [",
       {"14:05 JOHN SMITH 12] - Anytown at 2400 bps 03/05/96"},
       {true, " ", "Anytown", "@0D@ 2400 ", " ", 0, 0, 0, "  N"}},
      {"the first [ in column 8",
       {"14:05 J[12] - Anytown at 2400 bps 03/05/96"},
       {true, " ", "Anytown", "@0D@ 2400 ", " ", 0, 0, 0, "  N"}},
      {"the first [ in column 9 gives a name of one character",
       {"14:05 JX[12] - Anytown at 2400 bps 03/05/96"},
       {true, "J", "Anytown", "@0D@ 2400 ", " ", 0, 0, 0, "  N"}},
      {"no \"] -\": the place runs from column 4 to \" at \" in column 40, cut to 25",
       {"14:05 JOHN SMITH [12]  Anytown, OK, USA at 2400 bps 03/05/96"},
       {true, "JOHN SMITH", "05 JOHN SMITH [12]  Anyto", "@0D@ 2400 ", " ", 0, 0, 0, "  N"}},
      {"no \" at \" or \" on locally\" after \"] -\": three blanks",
       {"14:05 JOHN SMITH [12] - at 2400 bps 03/05/96"},
       {true, "JOHN SMITH", "   ", "@0D@ 2400 ", " ", 0, 0, 0, "  N"}},
      {"a place of 30 characters is cut to 25",
       {"14:05 JOHN SMITH [12] - " + std::string("Abcdefghij") + "Klmnopqrst" + "Uvwxyz1234" +
        " at 2400 bps 03/05/96"},
       {true, "JOHN SMITH", "AbcdefghijKlmnopqrstUvwxy", "@0D@ 2400 ", " ", 0, 0, 0, "  N"}},
      {"\" on locally\" ends the place even after \" at \"",
       {"14:05 SYSOP [1] - Home at the desk on locally 03/05/96"},
       {true, "SYSOP", "Home at the desk", "@0D@local ", " ", 0, 0, 0, "  N"}},
      {"a speed not in the table leaves five blanks",
       {"14:05 JOHN SMITH [12] - Anytown at 19200 bps 03/05/96"},
       {true, "JOHN SMITH", "Anytown", "     ", " ", 0, 0, 0, "  N"}},
      {"of two speed texts the later in the table wins",
       {"14:05 JOHN SMITH [12] - Anytown at 28800 bps, was  1200 bps 03/05/96"},
       {true, "JOHN SMITH", "Anytown", "@0D@28800 ", " ", 0, 0, 0, "  N"}},
      {"an empty bracket gives the star mark",
       {"14:05 JOHN SMITH [] - Anytown at 2400 bps 03/05/96"},
       {true, "JOHN SMITH", "Anytown", "@0D@ 2400 ", "@8A@*@0E@", 0, 0, 0, "  N"}},
      {"DROPPING CARRIER and EXCEEDED in one line",
       {kStart, "14:30 DROPPING CARRIER, time EXCEEDED"},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", " ", 25, 0, 0, "  E"}},
      {"a letter holds only when its line is the last of the call",
       {kStart, "14:10 Paged sysop", "14:11 Comment to sysop", "14:12 Time EXCEEDED", "14:13 bye"},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", " ", 8, 0, 0, "  N"}},
      {"a new-user line marks the whole call",
       {kStart, "14:06 New user added", "14:07 Paged sysop"},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", kNewUser, 2, 0, 0, " PN"}},
      {"messages and downloads before the first call start line do not count",
       {"09:00 ANN message left to ALL", "09:01 File A.ZIP downloaded", kStart},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", " ", 0, 0, 0, "  N"}},
      {"a download line needs both words, in any order",
       {kStart, "14:06 downloaded: File X", "14:07 File X sent", "14:08 X downloaded"},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", " ", 3, 0, 1, "  N"}},
      {"keywords in other letter cases are not recognised",
       {kStart, "14:06 dropping carrier", "14:07 New User Added", "14:08 Message left",
        "14:09 file X Downloaded", "14:10 paged sysop exceeded"},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", " ", 5, 0, 0, "  N"}},
      {"a keyword beyond column 120 or running past it is not seen",
       {kStart, "14:06" + std::string(110, ' ') + "message left",
        "14:07" + std::string(100, ' ') + "DROPPING CARRIER"},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", " ", 2, 0, 0, "  N"}},
      {"a call over midnight counts hours written 00, later ones not",
       {"23:50 NIGHT OWL [5] - Dark at 2400 bps 03/05/96", "00:10 File X.ZIP downloaded",
        "01:05 DROPPING CARRIER"},
       {true, "NIGHT OWL", "Dark", "@0D@ 2400 ", " ", 20, 0, 1, "  X"}},
      {"an earlier minute without 00 leaves the minutes",
       {kStart, "14:20 x", "13:00 y"},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", " ", 15, 0, 0, "  N"}},
      {"a second call start line takes the call anew and keeps its counts",
       {kStart, "14:06 message left", "14:30 File A downloaded",
        "14:40 Mary Jones [3] - Springfield on locally 03/05/96", "14:41 x"},
       {true, "Mary Jones", "Springfield", "@0D@local ", " ", 1, 1, 1, "  N"}},
      {"a line of another day opens no call",
       {"14:05 JOHN SMITH [12] - Anytown at 2400 bps 03/04/96", "14:09 message left"},
       {false, " ", "   ", "     ", " ", 0, 0, 0, "  N"}},
      {"the run date with blank columns 1 to 5 opens no call",
       {"      JOHN SMITH [12] - Anytown at 2400 bps 03/05/96", "14:09 message left"},
       {false, " ", "   ", "     ", " ", 0, 0, 0, "  N"}},
      {"a separator line that reaches the steps while no call is open",
       {kSeparator, kStart},
       {true, "JOHN SMITH", "Anytown, OK", "@0D@14400 ", " ", 0, 0, 0, "  N"}},
  };
  // Each case gets its own parser inside call_after, so the order of the table does not matter.
  for (const ParserCase& c : cases) expect_call(call_after(c.lines), c.call, c.what);
}

// Counts survive a second start line but not a close, so this is the step that keeps one call's
// messages out of the next.
TEST(CallParser, ClosingACallClearsItsCounts) {
  CallParser parser(kRunDate);
  for (const std::string& line :
       {kStart, std::string("14:09 message left"), std::string("14:20 File A downloaded")}) {
    parser.handle_line(LogLine(padded(line)));
  }
  // Called directly here; in the walk of a whole log the closing is driven by separators and the
  // end of the log.
  parser.close_call();
  EXPECT_FALSE(parser.call_open());
  EXPECT_EQ(parser.record().counts.messages, 0);
  EXPECT_EQ(parser.record().counts.downloads, 0);
  // With no call open the line must leave the count at zero, or it would be added to whichever
  // call starts next.
  parser.handle_line(LogLine(padded("14:21 message left")));
  EXPECT_EQ(parser.record().counts.messages, 0);
}

// A separator is an unbroken run of 52 dashes anywhere within the 120 columns.
TEST(CallParser, TellsSeparatorLines) {
  EXPECT_TRUE(is_separator_line(LogLine(padded(kSeparator))));
  EXPECT_TRUE(is_separator_line(LogLine(padded("x" + kSeparator))));
  // 68 characters and 52 dashes end exactly in column 120, the last place where the run still
  // fits.
  EXPECT_TRUE(is_separator_line(LogLine(padded(std::string(68, 'x') + kSeparator))));
  EXPECT_TRUE(is_separator_line(LogLine(padded(std::string(120, '-')))));
  EXPECT_FALSE(is_separator_line(LogLine(padded(std::string(51, '-')))));
  // One column further right the last dash falls in column 121 and is cut off, leaving 51.
  EXPECT_FALSE(is_separator_line(LogLine(padded(std::string(69, 'x') + kSeparator))));
  // There are 52 dashes here too, but the blank splits them into two runs of 26.
  EXPECT_FALSE(
      is_separator_line(LogLine(padded(std::string(26, '-') + " " + std::string(26, '-')))));
}

// The walk of a whole log: where calls close, and what is listed.
TEST(CallStream, TheWorkedExampleGivesItsTwoRows) {
  // The same log is listed three times. Local mode changes only the second row, the local call;
  // the first has a logged speed and stays the same. For the following day no start line matches,
  // so there are no rows.
  const std::string log = dos_text(example_log_lines());
  EXPECT_EQ(rows_of_log(log, {5, 3, 1996}, "OFF"),
            (std::vector<std::string>{kJohnSmithRow, kMaryJonesRowLocal}));
  EXPECT_EQ(rows_of_log(log, {5, 3, 1996}, "ON"),
            (std::vector<std::string>{kJohnSmithRow, kMaryJonesRowFast}));
  EXPECT_TRUE(rows_of_log(log, {6, 3, 1996}).empty());
}

// A short call of the run date, named after its caller.
std::vector<std::string> call_of(const std::string& name, const std::string& date = "03/05/96") {
  // The name begins in column 7 and is followed by a blank and the bracket, as the parser needs.
  // With another date the first line opens no call, and the message line then counts for nothing.
  return {"10:00 " + name + " [1] - Town at 2400 bps " + date, "10:07 message left"};
}

// Lets a case list calls and separators in log order, each as a part of its own.
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The log is kept as raw bytes, not as lines, because some cases turn on a missing line end, a
// bare LF or a byte 0x1A.
struct PassCase {
  const char* what;
  std::string log;
  std::vector<std::string> names;
};

TEST(CallStream, SeparatorsAndTheEndOfTheLogCloseCalls) {
  // In the LF case the whole text is one line, and the 200 filler characters push BOB beyond
  // column 120, so only ANN is seen. In the case without a name, the bracket stands in column 7;
  // the call opens and closes but gives no row.
  const std::vector<PassCase> cases = {
      {"the last call has no separator after it",
       dos_text(joined({call_of("ANN"), {kSeparator}, call_of("BOB")})),
       {"ANN", "BOB"}},
      {"the log ends right after the separator that closed a call",
       dos_text(joined({call_of("ANN"), {kSeparator}})),
       {"ANN"}},
      {"the log ends with a separator without a line end",
       dos_text(call_of("ANN")) + kSeparator,
       {"ANN"}},
      {"two separators in a row: the second is an ordinary line",
       dos_text(joined({call_of("ANN"), {kSeparator, kSeparator}, call_of("BOB"), {kSeparator}})),
       {"ANN", "BOB"}},
      {"separators while no call is open close nothing",
       dos_text(joined({{kSeparator, kSeparator}, call_of("ANN", "03/04/96"), {kSeparator}})),
       {}},
      {"a call without a user name gets no row, the next one does",
       dos_text(joined({{"10:00 [1] - Town at 2400 bps 03/05/96", kSeparator}, call_of("BOB")})),
       {"BOB"}},
      {"calls of other days are left out",
       dos_text(joined({call_of("OLD", "03/04/96"),
                        {kSeparator},
                        call_of("ANN"),
                        {kSeparator},
                        call_of("NEW", "03/06/96")})),
       {"ANN"}},
      {"nothing after a byte 0x1A is read",
       dos_text(joined({call_of("ANN"), {kSeparator}})) + "\x1A" + dos_text(call_of("BOB")),
       {"ANN"}},
      {"an empty log", "", {}},
      {"a log of LF-ended lines is one line",
       "10:00 ANN [1] - Town at 2400 bps 03/05/96\n" + std::string(200, 'x') +
           "\n10:05 BOB [1] - Town at 2400 bps 03/05/96\n",
       {"ANN"}},
  };
  for (const PassCase& c : cases) {
    // Only the names and their order are compared, so these cases hold whatever the other cells
    // show.
    EXPECT_EQ(names_in(rows_of_log(c.log, {5, 3, 1996})), c.names) << c.what;
  }
}

TEST(CallStream, MessagesAfterASeparatorCountForNoCall) {
  // The separator closes ANN's call, so the message and the download fall between two calls.
  // CAROL's start line is the last of the log, which makes her minutes 0 as well.
  std::string log =
      dos_text({"10:00 ANN [1] - Town at 2400 bps 03/05/96", kSeparator, "10:05 BOB message left",
                "10:06 File X downloaded", "10:10 CAROL [1] - Town at 2400 bps 03/05/96"});
  std::vector<std::string> rows = rows_of_log(log, {5, 3, 1996});
  // Must stop the test on failure, as rows[1] is read next.
  ASSERT_EQ(rows.size(), 2u);
  // The three zeros are minutes, messages and downloads, in that order.
  EXPECT_NE(rows[1].find("@0F@ 0  @0F@ 0   0@0E@"), std::string::npos) << rows[1];
}

}  // namespace
}  // namespace tsc::generator
