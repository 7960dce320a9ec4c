// The generator against the plain reference walk, byte for byte: CALLERS.BBS
// and the JSON lines of hostile logs, merged node logs, logs whose telling
// texts straddle the generator's read blocks, and a few thousand random logs
// from a fixed seed. The generator runs in process in a scratch directory
// (generator_adapter.cpp); the reference itself is first held to the worked
// example of a day of two calls.
#include "reference_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "generator_adapter.h"
#include "generator_test_support.h"
#include "support/temp_dir.h"

namespace tsc::generator::reference {
namespace {

using namespace std::string_literals;
using test::dos_text;
using test::example_log_lines;
using test::kSeparator;

// Bytes as a C string literal would show them, for a failure message.
std::string shown(const std::string& bytes) {
  // Digits are looked up one half byte at a time, so NUL becomes \x00 and 0xE9 becomes \xE9. Two
  // digits per escape keep the bytes after it readable without guessing where the number ends.
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    // Plain char may be signed, and a byte such as 0x82 would then be negative: the range test
    // would still send it to the else branch, but u >> 4 would index before the start of kHex.
    unsigned char u = static_cast<unsigned char>(c);
    // The backslash is escaped as \x5C although it can be printed. Otherwise a log holding the
    // four characters \x1A would look the same in a message as one holding the single byte.
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// The first line (ended by LF) where two outputs part, or empty when equal.
std::string first_difference(const std::string& want, const std::string& got) {
  if (want == got) return "";
  std::size_t from = 0;
  for (int line = 1;; ++line) {
    std::size_t want_end = want.find('\n', from);
    std::size_t got_end = got.find('\n', from);
    std::string a =
        want.substr(from, want_end == std::string::npos ? std::string::npos : want_end + 1 - from);
    std::string b =
        got.substr(from, got_end == std::string::npos ? std::string::npos : got_end + 1 - from);
    // A want without a further LF ends the loop, since there is no next line to go to. The outputs
    // are known to differ from the check at the top, so a last line of want that has no LF is the
    // place where they part.
    if (a != b || want_end == std::string::npos) {
      return "line " + std::to_string(line) + "\n  reference: " + shown(a) +
             "\n  generator: " + shown(b);
    }
    from = want_end + 1;
  }
}

// What parts the generator from the reference on `input`; empty when they agree.
std::string disagreement(const WalkInput& input, const std::string& directory) {
  // The exit status is looked at before the outputs are compared, so a generator that stopped is
  // reported with its own message and not as a file that differs. A difference in CALLERS.BBS is
  // returned before the JSON is compared, so one message may stand for both.
  GeneratorResult got = run_generator_on(input, directory);
  if (got.exit_status != 0) return "the generator stopped: " + got.stop_message;
  WalkOutput want = reference_walk(input);
  std::string callers = first_difference(want.callers, got.output.callers);
  if (!callers.empty()) return "CALLERS.BBS, " + callers;
  std::string json = first_difference(want.json, got.output.json);
  if (!json.empty()) return "JSON, " + json;
  return "";
}

// The run date stays at the WalkInput default, 5 March 1996, which is the day kDate writes. A log
// built with kDate therefore holds calls of the listed day without further settings, and
// named_logs stays false, so the log is read with no --log option.
WalkInput one_log(const std::string& bytes) {
  WalkInput input;
  input.logs = {{"ACTIVITY.1", bytes}};
  input.message_line = "Welcome";
  return input;
}

// The same log with the listing options and settings that take other paths.
std::vector<WalkInput> variants_of(const WalkInput& base) {
  // Entry 0 is left as the base itself, so the plain run is compared along with the five changed
  // ones. Each entry is a full copy, which for the huge logs means six copies of several
  // megabytes.
  std::vector<WalkInput> variants(6, base);
  variants[1].local_mode = "ON";
  variants[2].json = true;
  variants[2].all_speeds = true;
  variants[3].local_mode = "ON";
  variants[3].json = true;
  // The name is in lower case while the logs write JOHN SMITH, so this variant also compares how
  // the two sides treat letter case. Together with last = 2 it makes the order of hiding and
  // counting matter: hiding first leaves two other callers, counting first may leave fewer.
  variants[3].hidden = {"john smith"};
  variants[3].last = 2;
  variants[4].json = true;
  variants[4].collapse = 30;
  variants[4].speed_label = "TELNT";
  // The first pattern wants an S, any one character and another S, as in SYSOP. The second wants a
  // first character outside A to Z, so names that begin with a sign or a high byte are put to the
  // test, and so is the negated set.
  variants[4].hidden = {"*S?S*", "[!A-Z]*"};
  variants[4].day_given = WalkInput::DayGiven::yesterday;
  variants[5].collapse = 0;
  variants[5].all_speeds = true;
  variants[5].last = 1;
  variants[5].day_given = WalkInput::DayGiven::day_option;
  return variants;
}

// ---------------------------------------------------------------- the reference itself

TEST(ReferenceWalk, GivesTheWorkedExampleRowsAndTheEmptyFrame) {
  const std::string log = dos_text(example_log_lines());
  WalkInput input = one_log(log);
  // With local mode OFF the console call of MARY JONES gets its local row. The same log with ON
  // must change that row alone, and the row of JOHN SMITH has to stay as it is.
  EXPECT_EQ(reference_lines(input).rows,
            (std::vector<std::string>{test::kJohnSmithRow, test::kMaryJonesRowLocal}));
  input.local_mode = "ON";
  EXPECT_EQ(reference_lines(input).rows,
            (std::vector<std::string>{test::kJohnSmithRow, test::kMaryJonesRowFast}));
  // The log is unchanged but its calls carry the date of the 5th, so moving the listed day on by
  // one leaves no rows at all.
  input.day = 6;
  EXPECT_EQ(reference_lines(input).rows, std::vector<std::string>{});

  WalkInput empty = one_log("");
  empty.message_line = "";
  // With no calls and no message line, the file is the two fixed blocks with nothing between them.
  // Holding the size to a number pins the frame of the reference, which the byte for byte tests
  // could not do if both sides shared a mistake.
  EXPECT_EQ(reference_walk(empty).callers.size(), 932u);

  // The start field carries an offset from UTC, so the expected text holds just under this zone.
  // Without it the result would depend on the zone of the machine that runs the test.
  const test::ScopedTimeZone eastern(test::kEastern1996);
  WalkInput with_json = one_log(log);
  with_json.json = true;
  EXPECT_EQ(reference_walk(with_json).json,
            "{\"time\":\"14:05\",\"user\":\"JOHN SMITH\",\"place\":\"ANYTOWN, OK\",\"speed\":14400,"
            "\"minutes\":26,\"messages\":1,\"downloads\":1,\"new_user\":false,\"comment\":false,"
            "\"paged\":false,\"end\":\"carrier\",\"node\":1,\"date\":\"1996-03-05\","
            "\"start\":\"1996-03-05T14:05:00-05:00\",\"seq\":1}\n"
            "{\"time\":\"14:40\",\"user\":\"MARY JONES\",\"place\":\"SPRINGFIELD\","
            "\"speed\":\"local\",\"minutes\":12,\"messages\":0,\"downloads\":0,\"new_user\":true,"
            "\"comment\":true,\"paged\":false,\"end\":\"normal\",\"node\":1,"
            "\"date\":\"1996-03-05\",\"start\":\"1996-03-05T14:40:00-05:00\",\"seq\":2}\n");
}

// The date, start and seq of the JSON lines, from the generator and the
// reference alike: the offset of each start on the day the clocks go
// forward, a start that is no time of day, and seq counting every call of
// the day in its log, listed or not, while other days' calls do not count.
TEST(ReferenceWalk, JsonDatesStartsAndSeqs) {
  // Clocks in the eastern United States went from 02:00 to 03:00 on 7 April 1996. The call at
  // 01:30 must therefore show -05:00 and the call at 03:30 must show -04:00, on the same date.
  const test::ScopedTimeZone eastern(test::kEastern1996);
  const std::string day = "04/07/96";
  WalkInput input = one_log(dos_text({
      kSeparator, "01:30 EARLY BIRD [1] - Town at 2400 bps " + day,  // seq 1
      kSeparator, "02:10 OTHER DAY [1] - Town at 2400 bps 04/06/96", kSeparator,
      "02:40 [1] - no name " + day,                                  // seq 2, not listed
      kSeparator, "03:30 LATE RISER [1] - Town at 2400 bps " + day,  // seq 3
      kSeparator, "ab:cd SOME TIME [1] - Town at 2400 bps " + day,   // seq 4
      kSeparator, "24:00 MIDNIGHT [1] - Town at 2400 bps " + day,    // seq 5
  }));
  input.day = 7;
  input.month = 4;
  input.json = true;
  // The hidden call at ab:cd has already taken seq 4 when it is left out. With the nameless call
  // holding seq 2, the listed lines carry 1, 3 and 5, so numbering the lines after filtering would
  // show up here as 1, 2 and 3.
  input.hidden = {"some time"};
  // These are the tails of the lines, which is why they are matched with ends_with. The fields
  // before the date are left to the other tests. The last one has a null start because 24:00 is no
  // time of day, yet the call is listed and counted.
  const std::vector<std::string> want = {
      R"("date":"1996-04-07","start":"1996-04-07T01:30:00-05:00","seq":1})",
      R"("date":"1996-04-07","start":"1996-04-07T03:30:00-04:00","seq":3})",
      R"("date":"1996-04-07","start":null,"seq":5})",
  };
  const std::vector<std::string> reference = reference_lines(input).json;
  const std::vector<std::string> generator = list_in_blocks(input, 0).json;
  // The sizes are asserted, not just expected, since the loop below indexes both vectors by the
  // length of want and would run off the end of a shorter one.
  ASSERT_EQ(reference.size(), want.size());
  ASSERT_EQ(generator.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(reference[i].ends_with(want[i])) << reference[i];
    EXPECT_TRUE(generator[i].ends_with(want[i])) << generator[i];
  }
}

// ---------------------------------------------------------------- hostile logs

struct HostileCase {
  const char* what;
  std::string log;
};

// This must stay the day that WalkInput defaults to; otherwise the hostile logs would hold no
// calls of the listed day and the comparisons would agree on empty listings. It also has to stand
// before kStart, because variables in one source file are initialised in the order they are
// written.
const std::string kDate = "03/05/96";
// There is no line end here, so each case can add its own: CR LF, a lone LF, a lone CR or LF CR.
const std::string kStart = "14:05 JOHN SMITH [12] - Anytown, OK at 14400 bps " + kDate;

std::vector<HostileCase> hostile_cases() {
  // The pad brings keywords to the edge of column 120. The 14:09 line is 5 characters, 103 blanks
  // and the 12 of "message left", so it ends at column 120 exactly. The 14:10 line has 104 blanks
  // and ends at 121. The dates are paired likewise: 27 characters, 85 blanks and the 8 of the date
  // make 120, and 86 blanks make 121.
  const std::string pad(100, ' ');
  // Three MiB in one line is longer than the largest block boundary tried in log_across_blocks. It
  // also takes the cases that use it past the 65536 bytes at which the small block and piece tests
  // choose larger sizes.
  const std::string huge_tail(3 << 20, 'x');
  // Literals with a NUL inside need the s suffix, since a plain one would be cut at the first NUL
  // when turned into a std::string. Some are split in two right after \0 because digits that
  // follow would be read into the same octal escape: "\0" and "00 bps" written as one would give a
  // single NUL and lose two zeros.
  return {
      {"an empty log", ""},
      {"calls of other days only", dos_text(example_log_lines("03/04/96"))},
      {"the worked example", dos_text(example_log_lines())},
      {"NULs inside keywords, the date and the separator",
       dos_text({kSeparator,
                 "14:05 JOHN\0 SMITH [1] - Town at 24\0"
                 "00 bps 03/0\0"
                 "5/96"s,
                 "14:09 mess\0age left"s, std::string(30, '-') + "\0"s + std::string(22, '-'),
                 "\0\0\0"s, "14:20 New user\0 added"s})},
      {"stray LFs inside lines and CR LF LF", kStart +
                                                  "\r\n14:09 message\nleft\r\n\n14:10 "
                                                  "File x downloaded\r\n\n\n" +
                                                  kSeparator + "\r\n"},
      {"LF line ends make the whole log one line",
       kStart + "\n14:09 message left\n" + kSeparator + "\n14:30 Paged sysop\n"},
      {"CR without LF", kStart + "\r14:09 message left\r14:30 Paged sysop\r" + kSeparator + "\r"},
      {"LF CR pairs are kept", kStart + "\n\r14:09 message left\n\r\n\r" + kSeparator +
                                   "\n\0\r14:31 DROPPING CARRIER\r\n"s},
      {"keywords at and past column 120",
       dos_text({kStart, "14:09" + pad + "   message left",
                 "14:10" + std::string(104, ' ') + "message left",
                 "14:11" + std::string(103, ' ') + "message left", "14:12" + pad + "Paged sysop",
                 std::string(68, ' ') + kSeparator, std::string(69, ' ') + kSeparator,
                 "14:40 X [1] - Y at 2400 bps" + std::string(85, ' ') + kDate,
                 "14:41 X [1] - Y at 2400 bps" + std::string(86, ' ') + kDate})},
      {"dates past column 120, brackets near it",
       dos_text({kSeparator, "14:05 FAR AWAY" + std::string(107, ' ') + kDate,
                 "14:06 NAME" + std::string(103, ' ') + "[1] - " + kDate,
                 "14:07 NAME [1] -" + std::string(98, ' ') + "at " + kDate,
                 "14:08 " + std::string(107, 'n') + kDate + " [1] - Town at 2400 bps"})},
      {"a huge line without a CR",
       kStart + "\r\n14:09 message left " + huge_tail + kDate + "\r\n14:30 Paged sysop\r\n"},
      {"a huge line of today's calls", std::string(200, 'a') + "\r\n" + kStart + huge_tail},
      {"the log ends without CR LF", dos_text({kSeparator, kStart}) + "14:52 Comment to sysop"},
      {"the log ends with a lone CR", dos_text({kStart}) + "14:52 Comment to sysop\r"},
      {"the log ends right after a closing separator", dos_text({kStart, "14:09 x", kSeparator})},
      {"0x1A in the middle of a line", dos_text({kStart, "14:09 message\x1A left", "14:10 more"})},
      {"0x1A between CR and LF", kStart + "\r\x1A\n14:09 message left\r\n"},
      {"0x1A first", "\x1A" + dos_text(example_log_lines())},
      {"the run date inside a name, a place and a message",
       dos_text({kSeparator, "14:05 03/05/96 [1] - Town at 2400 bps",
                 "14:07 X [1] - 03/05/96 at "
                 "9600 bps",
                 "14:09 message left about 03/05/96", "14:20 DROPPING CARRIER"})},
      {"several calls in one minute and a second start in a call",
       dos_text({kSeparator, "14:05 A [1] - P at 1200 bps " + kDate, "14:05 message left",
                 kSeparator, "14:05 B [2] - Q at 2400 bps " + kDate,
                 "14:05 C [3] - R at 4800 bps " + kDate, "14:05 File f downloaded", kSeparator,
                 kSeparator, "14:05 D [4] - S " + kDate})},
      {"separators before any call, twice in a row and at the end",
       dos_text({kSeparator, kSeparator, "14:09 message left", kStart, kSeparator, kSeparator,
                 "14:30 message left", std::string(104, '-'), std::string(51, '-')})},
      {"across midnight", dos_text({"23:50 OWL [1] - Night at 28800 bps " + kDate, "23:59 x",
                                    "00:10 y", "01:05 z", "00:05 Comment to sysop"})},
      {"odd times", dos_text({"7:3  A [1] - P at 2400 bps " + kDate,
                              ".5:.5 x",
                              "-1:-2 y",
                              kSeparator,
                              "  :   B [1] - P at 2400 bps " + kDate,
                              "+5:+5 x",
                              "00:-5 y",
                              kSeparator,
                              "99:99 C [1] - P at 2400 bps " + kDate,
                              "00:00 x",
                              "0.:.9 y",
                              kSeparator,
                              "00:00 D [1] - P at 2400 bps " + kDate,
                              "-0:-0 x",
                              "5 :5  y",
                              kSeparator,
                              "14:00 E [1] - P at 2400 bps " + kDate,
                              "14:.5 x",
                              kSeparator,
                              "24:.5 F [1] - P at 2400 bps " + kDate,
                              "00:00 y"})},
      {"names and places callers typed",
       dos_text({"14:05 " + std::string(30, 'L') + " [1] - " + std::string(30, 'p') +
                     " at 2400 bps " + kDate,
                 kSeparator, "14:06 @CLS@ \"x\\y\" [1] - @01@Town\x01\x7F at 2400 bps " + kDate,
                 kSeparator, "14:07 jos\x82 \xE9t\xE9 [1] - M\x81nchen\xFF at 2400 bps " + kDate,
                 kSeparator, "14:08 [x] - Town at 2400 bps " + kDate, kSeparator,
                 "14:09 AB[1] - Town at 2400 bps " + kDate, kSeparator,
                 "14:10 A  [1] - Town at 2400 bps " + kDate, kSeparator,
                 "14:11 sysop [] - Console on locally " + kDate, kSeparator,
                 "14:12 Sysop [1] - Console on locally at 14400 bps " + kDate})},
      {"place rules",
       dos_text({"14:05 A [1] no dash, comma" + std::string(10, ' ') + " at 2400 bps " + kDate,
                 kSeparator, "14:06 B [1] - x at 2400 bps " + kDate, kSeparator,
                 "14:07 C [1] - on locally here at 2400 bps " + kDate, kSeparator,
                 "14:08 D [1] - Far on locally " + kDate + " at 9600 bps", kSeparator,
                 "14:09 E on locally [1] - Town " + kDate})},
      {"NULs, LF CR and stray LFs in other days' lines before the day's calls",
       dos_text({"12:00 OLD [1] - Town at 2400 bps 03/04/96", "12:01 x\0y"s, "12:02 a\n\rb",
                 "12:03 c\nd", kStart, "14:09 message left", kSeparator, "12:00 \0OLD"s,
                 "\n\r" + kStart, kSeparator, "12:04 x\n", "\r" + kStart})},
      {"the date of the day where no call can start",
       dos_text({"     X [1] - Town at 2400 bps " + kDate, "14:09 message left",
                 "14:10 " + std::string(110, 'x') + kDate,
                 "14:11 message left " + kDate.substr(0, 5), kDate.substr(5) + " message left",
                 "03/05/9", "6 14:12 [1] - P " + kDate})},
      {"separators right after a line's own LF, after LF CR runs and at the log's start",
       "\r\n" + kSeparator + "\r\n" + kStart + "\r\n14:09 " + std::string(110, 'x') + "\n\r\n" +
           kSeparator + "\r\n14:10 message left\r\n14:11 x\n\r\n\r\n" + kSeparator +
           "\r\n14:12 File A downloaded\r\n14:13 " + std::string(110, 'y') + "\n\r\n\r\n" +
           kSeparator + "\r\n14:14 message left\r\n14:15 z\n\0\r\n"s + kSeparator + "\r\n" +
           kStart + "\r\n14:16 w" + std::string(200, '\n') + "\r\n" + kSeparator +
           "\r\n14:17 message left\r\n"},
      {"speeds and end letters",
       dos_text({"14:05 A [1] - P at 19200 bps " + kDate, "14:06 DROPPING CARRIER EXCEEDED",
                 kSeparator, "14:05 B [1] - P at 28800 bps 14400 bps on locally " + kDate,
                 "14:06 dropping carrier New User Added", kSeparator,
                 "14:05 C [1] - P at  9600 bps " + kDate, "14:09 Paged sysop Comment to sysop",
                 kSeparator, "     D [1] - P at 2400 bps " + kDate, "14:09 message left",
                 kSeparator, "14:05 E [1] - P at 115200 bps " + kDate, kSeparator,
                 "14:05 F [1] - P at 09600 bps or 1234567 bps " + kDate, kSeparator,
                 "14:05 G [1] - P at 1234567 bps, 57600 bps " + kDate})},
  };
}

TEST(ReferenceWalk, TheGeneratorAgreesOnHostileLogs) {
  tsc::test::TempDir dir;
  for (const HostileCase& c : hostile_cases()) {
    // The variants are copies that own their bytes, so they stay valid after the temporary from
    // one_log has gone. The vector itself lives as long as the loop does.
    for (const WalkInput& input : variants_of(one_log(c.log))) {
      std::string parted = disagreement(input, dir.path());
      EXPECT_EQ(parted, "") << c.what << " (local mode " << input.local_mode
                            << (input.json ? ", with --json" : "")
                            << (input.all_speeds ? ", --all-speeds" : "")
                            << (input.collapse ? ", --collapse" : "") << ")";
    }
  }
}

// ---------------------------------------------------------------- merged node logs

struct MergeCase {
  const char* what;
  std::vector<LogFile> logs;
  std::vector<std::string> hidden;
  // An unset value and 0 are different cases: {} leaves the option out, while 0 asks for the last
  // none of the calls and has a case of its own below.
  std::optional<std::size_t> last;
};

// The times are written in the order given, not sorted, so a log can be made to run backwards. A
// separator stands before each call and none after the last, which leaves that call open at the
// end of the log. When two results are joined, the first separator of the second one follows it.
std::string calls_at(const std::vector<std::string>& times, const std::string& name) {
  std::vector<std::string> lines;
  for (const std::string& time : times) {
    lines.push_back(kSeparator);
    lines.push_back(time + " " + name + " [1] - Town at 2400 bps " + kDate);
    lines.push_back(time + " message left");
  }
  return dos_text(lines);
}

TEST(ReferenceWalk, TheGeneratorAgreesOnMergedNodeLogs) {
  // The first tie puts ACTIVITY.2 before ACTIVITY.1 on purpose: were equal times ordered by node
  // number or name, the rows for 14:05 would change places. In the next case 09:00 follows 16:00
  // within one log, so sorting all calls by time would give another order than merging the logs as
  // they stand.
  const std::vector<MergeCase> cases = {
      {"ACTIVITY.1 named alone", {{"ACTIVITY.1", dos_text(example_log_lines())}}, {}, {}},
      {"equal times go in the order the logs are given",
       {{"ACTIVITY.2", calls_at({"14:05", "14:05", "15:00"}, "TWO")},
        {"ACTIVITY.1", calls_at({"14:05", "15:00"}, "ONE")},
        {"ACTIVITY.3", calls_at({"14:05"}, "THREE")}},
       {},
       {}},
      {"logs out of time order keep their own order",
       {{"ACTIVITY.1", calls_at({"16:00", "09:00", "23:59"}, "ONE")},
        {"ACTIVITY.2", calls_at({"10:00", "00:01"}, "TWO")}},
       {},
       {}},
      {"an empty log, a log without a node number and a zero-padded one",
       {{"ACTIVITY.4", ""},
        {"node-log", calls_at({"12:00"}, "NAMELESS")},
        {"ACTIVITY.03", calls_at({"11:00", "12:00"}, "THIRD")}},
       {},
       {}},
      {"hidden callers and the last calls across logs",
       {{"ACTIVITY.1", calls_at({"09:00", "11:00", "13:00"}, "Sysop")},
        {"ACTIVITY.2", calls_at({"10:00", "11:00", "12:00"}, "GUEST")}},
       {"SYSOP", "nobody"},
       3},
      {"--last 0", {{"ACTIVITY.1", dos_text(example_log_lines())}}, {}, 0},
      {"--last above the day's calls", {{"ACTIVITY.1", dos_text(example_log_lines())}}, {}, 99},
      {"a hidden name compared as the row shows it",
       {{"ACTIVITY.1", calls_at({"09:00"}, "mary@jones") + calls_at({"09:30"}, "MARY JONES")}},
       {"Mary Jones  "},
       {}},
  };
  tsc::test::TempDir dir;
  for (const MergeCase& c : cases) {
    WalkInput input;
    input.logs = c.logs;
    // This holds for the cases with a single log too, so ACTIVITY.1 is also compared when it is
    // given by name, which the one_log inputs do not do.
    input.named_logs = true;
    input.hidden = c.hidden;
    input.last = c.last;
    // The JSON lines carry the node, so a call credited to the wrong log shows up even when its
    // row looks the same.
    input.json = true;
    EXPECT_EQ(disagreement(input, dir.path()), "") << c.what;
  }
}

// Many rows held at once while a long call keeps the first row open: a
// hundred callers, each calling twice within the minutes given, and a
// caller who calls again much later.
TEST(ReferenceWalk, TheGeneratorAgreesWhenCollapseHoldsManyRows) {
  // This call runs from 08:00 to 13:00, 300 minutes, and is the first in the log. The calls added
  // below all start before it ends, although a single log would not normally have calls that
  // overlap.
  std::vector<std::string> lines = {kSeparator, "08:00 LONG CALL [1] - Town at 2400 bps " + kDate,
                                    "13:00 Normal logoff"};
  // The starts are two minutes apart, from 08:01 (minute 481) to 11:19 (481 + 198 = 679). Names
  // repeat after 60 calls, so CALLER 0 to CALLER 39 come back 120 minutes later and CALLER 40 to
  // CALLER 59 call once.
  for (int i = 0; i < 100; ++i) {
    const int minute = 8 * 60 + 1 + i * 2;
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", minute / 60, minute % 60);
    const std::string name = "CALLER " + std::to_string(i % 60);
    lines.insert(lines.end(),
                 {kSeparator, std::string(time) + " " + name + " [1] - Town at 2400 bps " + kDate,
                  std::string(time) + " message left"});
  }
  // CALLER 7 has called at 08:15 and at 10:15, so this third start comes 765 minutes after the
  // second.
  lines.insert(lines.end(), {kSeparator, "23:00 CALLER 7 [1] - Town at 2400 bps " + kDate});
  tsc::test::TempDir dir;
  // The repeat after 120 minutes and the one after 765 lie beyond 0, 2 and 60 but within 1440, so
  // the list covers both sides of the limit.
  for (int minutes : {0, 2, 60, 1440}) {
    WalkInput input = one_log(dos_text(lines));
    input.collapse = minutes;
    input.json = true;
    EXPECT_EQ(disagreement(input, dir.path()), "") << "--collapse " << minutes;
    // The files written by the full run have been compared above; this looks at the rows listed in
    // memory, so a failure here points at the listing and not at the writing of the files.
    EXPECT_EQ(list_in_blocks(input, 0).rows, reference_lines(input).rows) << minutes;
  }
}

// ---------------------------------------------------------------- read blocks

// A log of other days' calls, long enough to cross every read block of a
// power of two from 4 KiB to 1 MiB. Before each such boundary a call of the
// day opens (or, without `call_open`, one of another day); then `text` stands
// across the boundary in the next line, `split` of its bytes before it.
std::string log_across_blocks(const std::string& text, std::size_t split, bool call_open) {
  const std::string other_call = kSeparator + "\r\n12:00 OTHER [1] - Town at 2400 bps 01/02/90\r\n";
  const std::string short_line = "12:01 x\r\n";
  const std::string open_call = kSeparator + "\r\n14:04 OPEN [1] - Town at 2400 bps " +
                                (call_open ? kDate : "01/02/90") + "\r\n";
  const std::string prefix = "14:05 JOHN [1] - Here at 2400 bps ";
  // The room that must stay free before the text, for the open call and for the start of JOHN's
  // line. The two filling loops stop while this much still fits, and so the resize below can add
  // blanks but cannot cut anything off.
  const std::size_t tail = open_call.size() + prefix.size();
  std::string log;
  // Nine boundaries are covered in one log, from 4096 to 1048576. A boundary of a smaller block
  // size is also one of the multiples that follow, so whichever of these sizes the generator reads
  // in, the text crosses an edge of its blocks.
  for (std::size_t boundary = 4096; boundary <= (1u << 20); boundary *= 2) {
    // The subtraction is unsigned, so split has to be smaller than the boundary. The longest text
    // is 98 bytes and split goes at most two beyond it, far below 4096.
    std::size_t text_at = boundary - split;
    while (log.size() + other_call.size() + short_line.size() + tail <= text_at) log += other_call;
    while (log.size() + short_line.size() + tail <= text_at) log += short_line;
    log += open_call + prefix;
    // Fewer blanks than a short line: the text starts well inside the 120 columns.
    log.resize(text_at, ' ');
    // The prefix is 34 bytes and at most 8 blanks follow it. A date behind 60 more blanks thus
    // ends at column 102 to 110, within the 120, while one behind 90 blanks ends at 132 or later.
    log += text + "\r\n";
  }
  return log;
}

// Each text shows in the rows whether the generator saw it whole: a
// separator leaves the open call at 0 minutes, a date makes JOHN's line a
// call start, a line end that ends the line lets LATER's call start, and so on.
TEST(ReferenceWalk, TheGeneratorAgreesWhereTextsStraddleReadBlocks) {
  // A full call start for texts that begin with a line end. If the line end is missed at the
  // block's edge, this is no longer a line of its own and the rows change.
  const std::string later = "14:20 LATER [1] - There at 9600 bps " + kDate;
  // No text may be shorter than two bytes, because the splits below include size() - 1 and size()
  // / 2, and an empty text would make the first of them wrap around.
  const std::vector<std::string> texts = {
      kSeparator,
      kDate,
      std::string(60, ' ') + kDate,
      std::string(90, ' ') + kDate,
      "message left",
      "DROPPING CARRIER",
      "\r\n" + later,
      "\n\r" + later,
      "\n\0\r"s + later,
      "\0\0"s + kDate,
      kDate + "\0"s,
      "\n\r" + kDate,
      "\x1A\r\n" + later,
      "File X downloaded",
      "New user added",
  };
  tsc::test::TempDir dir;
  for (bool call_open : {true, false}) {
    for (const std::string& text : texts) {
      // Up to the line's CR as the last byte before the boundary, and its LF.
      for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{2}, text.size() / 2,
                                text.size() - 1, text.size(), text.size() + 1, text.size() + 2}) {
        WalkInput input = one_log(log_across_blocks(text, split, call_open));
        // One split of the eight also compares the JSON lines, with the first byte of the text
        // before the boundary and the rest after it. The others compare the rows alone.
        input.json = split == 1;
        EXPECT_EQ(disagreement(input, dir.path()), "")
            << shown(text) << ", " << split << " before" << (call_open ? "" : ", no call open");
      }
    }
  }
}

// The same logs read in blocks of a few bytes to a few hundred: every line
// end, text and NUL of them comes to stand at a block's edge somewhere.
TEST(ReferenceWalk, TheGeneratorAgreesReadingInSmallBlocks) {
  // Block size 1 puts an edge between any two bytes. The odd sizes make the edges drift against
  // the line lengths, so that different bytes meet an edge from one line to the next.
  const std::vector<std::size_t> sizes = {1, 2, 3, 5, 8, 13, 31, 64, 97, 256, 1000};
  for (const HostileCase& c : hostile_cases()) {
    for (const WalkInput& input : variants_of(one_log(c.log))) {
      // The reference does not depend on the block size, so it is worked out once per variant and
      // held against all the sizes.
      const WalkLines want = reference_lines(input);
      for (std::size_t size : sizes) {
        // The huge lines only in the larger blocks, to keep the test quick.
        if (c.log.size() > 65536 && size < 97) continue;
        const WalkLines got = list_in_blocks(input, size);
        EXPECT_EQ(got.rows, want.rows) << c.what << ", blocks of " << size;
        EXPECT_EQ(got.json, want.json) << c.what << ", blocks of " << size;
      }
    }
  }
}

// ---------------------------------------------------------------- random logs

// A small random number source with the same sequence everywhere (xorshift64*).
class Random {
 public:
  // The seed must not be 0: shifts and exclusive ors of zero give zero, and the source would
  // return 0 for ever.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    // The product is handed out but not stored, so the state moves on by the shifts alone. The
    // multiplication wraps modulo 2 to the 64th, which unsigned arithmetic defines, and so the
    // numbers are the same on all platforms.
    return state_ * 2685821657736338717ull;
  }
  // The result lies in 0 to n - 1, and n must not be 0. The upper 31 bits are used because the low
  // bits of this kind of generator are its weaker ones.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>((next() >> 33) % n); }
  // For 30 percent, the numbers 0 to 29 out of 0 to 99 count as a hit. A chance takes one number
  // from the sequence whether it hits or not.
  bool chance(unsigned percent) { return below(100) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& list) {
    // The list must not be empty, and the reference returned points into it, so the list has to
    // outlive its use.
    return list[below(list.size())];
  }

 private:
  std::uint64_t state_;
};

const std::vector<std::string> kTimes = {"14:05 ", "14:06 ", "14:30 ", "00:10 ", "23:59 ", "00:00 ",
                                         "7:3  ",  ".5:.5",  "-1:02 ", "     ",  "99:99 ", "14:05",
                                         "1",      "",       "14:00 ", "14:.5 ", "24:.5 "};
const std::vector<std::string> kNames = {"JOHN SMITH",
                                         "Mary Jones",
                                         "sysop",
                                         "SYSOP",
                                         "",
                                         "@CLS@",
                                         "\"q\\\"",
                                         "x\x01y",
                                         "\x82t\xE9",
                                         "A",
                                         std::string(28, 'N')};
// Keywords come whole and in halves, so "File " followed by "downloaded" may form a message and
// either half alone may just miss it. The NUL needs its s suffix, as a plain literal would give an
// empty string. Blanks and long runs of z push later pieces towards and past column 120.
const std::vector<std::string> kPieces = {"[",
                                          "[12]",
                                          "] - ",
                                          "[] - ",
                                          " at ",
                                          " on locally",
                                          " 1200 bps",
                                          " 2400 bps",
                                          " 4800 bps",
                                          " 9600 bps",
                                          "14400 bps",
                                          "28800 bps",
                                          "19200 bps",
                                          " 115200 bps",
                                          "1234567 bps",
                                          " 0 bps",
                                          " bps",
                                          "message left",
                                          "File ",
                                          "downloaded",
                                          "DROPPING CARRIER",
                                          "EXCEEDED",
                                          "Paged sysop",
                                          "Comment to sysop",
                                          "New user added",
                                          "Town, ST",
                                          "03/04/96",
                                          "\0"s,
                                          "\n",
                                          "\r",
                                          "@",
                                          "\x7F",
                                          "\xFF",
                                          "\t",
                                          std::string(51, '-'),
                                          std::string(40, ' '),
                                          std::string(90, 'z')};
// Seven of the twelve entries are CR LF, so that enough lines end normally for calls to form. The
// empty entry runs a line into the next one.
const std::vector<std::string> kEnds = {"\r\n", "\r\n", "\r\n", "\r\n",   "\r\n", "\r\n",
                                        "\r\n", "\r",   "\n",   "\r\n\n", "\n\r", ""};

// The list includes shapes that are easy to misread: in "[]A]*" the first closing bracket is a
// member of the set, "*[" opens a set that is not closed, and "S*S*P" needs both stars to give way
// before it matches SYSOP.
const std::vector<std::string> kPatterns = {"*",   "J*",    "*SMITH", "?ARY*", "[A-M]*", "[!A-M]*",
                                            "*@*", "[]A]*", "[^S]Y*", "*[",    "S*S*P"};
const std::vector<int> kCollapseMinutes = {0, 1, 5, 30, 1440};

std::string random_line(Random& random, const std::string& run_date) {
  std::string line;
  // One line in six is a separator, two are call starts and three are made of loose pieces. That
  // keeps calls opening and closing often enough for the messages between them to count.
  switch (random.below(6)) {
    case 0:
      return kSeparator + random.pick(kEnds);
    case 1:
    case 2:
      // A call start line of some shape.
      line = random.pick(kTimes) + random.pick(kNames) + " [1] - " + random.pick(kNames) +
             random.pick(kPieces) + random.pick(kPieces) + " ";
      // One start in five carries a fixed date instead. It is another day for nearly all cases, so
      // calls that must be passed over stand among those to be listed.
      line += random.chance(80) ? run_date : "03/04/96";
      break;
    default:
      line = random.pick(kTimes);
      for (std::size_t n = random.below(4); n > 0; --n) line += random.pick(kPieces);
      // Now and then the date of the day lands in a line not meant as a start, where it may or may
      // not make one.
      if (random.chance(5)) line += run_date;
      break;
  }
  if (random.chance(2)) line += "\x1A";
  return line + random.pick(kEnds);
}

// A random input: one to three logs of lines, and random options.
struct RandomCase {
  std::vector<std::vector<std::string>> logs;  // each log as its lines, line ends included
  // The bytes of the logs stay empty in here. The lines above are what counts until input_of joins
  // them, which lets smallest_parting take out whole lines.
  WalkInput input;
};

// The case comes by value, so filling in the bytes leaves the caller's copy as lines. The logs are
// paired by index: c.input.logs must have at least as many entries as c.logs.
WalkInput input_of(RandomCase c) {
  for (std::size_t i = 0; i < c.logs.size(); ++i) {
    std::string bytes;
    for (const std::string& line : c.logs[i]) bytes += line;
    c.input.logs[i].bytes = bytes;
  }
  return c.input;
}

// All the draws come from one sequence, so adding, removing or moving one changes the cases that
// follow it. A case number in a failure message is therefore good just for the code as it stood
// when the test ran.
RandomCase random_case(Random& random) {
  RandomCase c;
  const std::vector<int> years = {1996, 1995, 2000, 2026};
  c.input.year = random.pick(years);
  c.input.month = 1 + static_cast<int>(random.below(12));
  // Days end at 28, so any month and year drawn with them make a real date.
  c.input.day = 1 + static_cast<int>(random.below(28));
  // The date has to be fixed before the lines are made, because random_line writes it into them.
  const std::string run_date = run_date_of(c.input);
  std::size_t log_count = random.chance(70) ? 1 : 2 + random.below(2);
  // Two or three logs can be given by name alone, while a single one is mostly read as the board's
  // own. The second draw is skipped when there are several logs.
  c.input.named_logs = log_count > 1 || random.chance(10);
  for (std::size_t i = 0; i < log_count; ++i) {
    std::vector<std::string> lines;
    for (std::size_t n = random.below(40); n > 0; --n)
      lines.push_back(random_line(random, run_date));
    c.logs.push_back(lines);
    // A log and its name are added together to keep the two lists the same length.
    c.input.logs.push_back({"ACTIVITY." + std::to_string(i + 1), ""});
  }
  c.input.local_mode = random.chance(50) ? "ON" : "OFF";
  c.input.message_line = random.chance(50) ? "Welcome" : "";
  if (random.chance(30)) c.input.json = true;
  if (random.chance(30)) c.input.all_speeds = true;
  if (random.chance(15)) c.input.last = random.below(4);
  // The name may be the empty one from kNames, so hiding an empty name is tried too. The pattern
  // below has a draw of its own and can come with these names or without them.
  if (random.chance(15)) c.input.hidden = {random.pick(kNames), "sysop"};
  if (random.chance(15)) c.input.hidden.push_back(random.pick(kPatterns));
  if (random.chance(25)) c.input.collapse = random.pick(kCollapseMinutes);
  if (random.chance(15)) c.input.speed_label = random.chance(50) ? "TELNT" : "?";
  if (random.chance(20)) c.input.node_mark = true;
  if (random.chance(10)) c.input.day_given = WalkInput::DayGiven::day_option;
  // This overrides the draw above when both hit, so the two options are not given together.
  if (random.chance(10)) c.input.day_given = WalkInput::DayGiven::yesterday;
  return c;
}

// The case with as many lines taken out as keep the two apart.
RandomCase smallest_parting(RandomCase c, const std::string& directory) {
  for (std::size_t log = 0; log < c.logs.size(); ++log) {
    // Going from the last line to the first keeps the indexes still to be tried valid, because
    // taking out line i moves just the lines after it. The test before the decrement lets an empty
    // log pass without the unsigned index wrapping.
    for (std::size_t i = c.logs[log].size(); i-- > 0;) {
      RandomCase smaller = c;
      smaller.logs[log].erase(smaller.logs[log].begin() + static_cast<std::ptrdiff_t>(i));
      // A line goes for good if the two still disagree without it, and stays otherwise. The case
      // handed in must already disagree, and each line tried costs a full run of the generator.
      // The new difference need not be the one that was found first.
      if (!disagreement(input_of(smaller), directory).empty()) c = smaller;
    }
  }
  return c;
}

TEST(ReferenceWalk, TheGeneratorAgreesOnRandomLogsReadInSmallBlocks) {
  Random random(19951112);
  int failures = 0;
  // Three failures end the loop, so one mistake that breaks most cases does not fill the report
  // with thousands of logs.
  for (int n = 0; n < 3000 && failures < 3; ++n) {
    const WalkInput input = input_of(random_case(random));
    // Sizes run from 1 to 200. The 1 is added because size 0 is what the other tests pass for the
    // plain pass. The draw comes from the same sequence as the cases, so it also decides what the
    // next case looks like.
    const std::size_t size = 1 + random.below(200);
    const WalkLines want = reference_lines(input);
    const WalkLines got = list_in_blocks(input, size);
    if (got.rows == want.rows && got.json == want.json) continue;
    ++failures;
    std::string logs;
    for (const LogFile& log : input.logs) logs += "\n  " + log.name + ": " + shown(log.bytes);
    ADD_FAILURE() << "random case " << n << " in blocks of " << size << " (run date "
                  << run_date_of(input) << "):" << logs;
  }
}

TEST(ReferenceWalk, TheGeneratorAgreesOnRandomLogs) {
  constexpr int kCases = 3000;
  tsc::test::TempDir dir;
  Random random(19960305);
  int failures = 0;
  for (int n = 0; n < kCases && failures < 3; ++n) {
    RandomCase c = random_case(random);
    if (disagreement(input_of(c), dir.path()).empty()) continue;
    ++failures;
    // The number reported is that of the case as drawn, but the logs, the options and the
    // difference shown are those of the smaller one.
    RandomCase smallest = smallest_parting(c, dir.path());
    WalkInput input = input_of(smallest);
    std::string logs;
    for (const LogFile& log : input.logs) logs += "\n  " + log.name + ": " + shown(log.bytes);
    ADD_FAILURE() << "random case " << n << " (run date " << run_date_of(input) << ", local mode "
                  << input.local_mode << (input.json ? ", --json" : "")
                  << (input.last ? ", --last " + std::to_string(*input.last) : "")
                  << (input.hidden.empty() ? "" : ", --hide " + shown(input.hidden[0]))
                  << (input.collapse ? ", --collapse " + std::to_string(*input.collapse) : "")
                  << (input.node_mark ? ", --node-mark" : "") << "):" << logs << "\n"
                  << disagreement(input, dir.path());
  }
}

// ---------------------------------------------------------------- pieces side by side

// A large log is listed in pieces, cut after separator lines, by several
// threads: the lines must be those of the one pass, byte for byte, wherever
// the log is cut. Pieces of one byte cut a small log at every place the cuts
// allow; larger ones leave some of those places whole.
std::string pieces_disagree(const WalkInput& input) {
  // The measure here is the generator's own single pass and not the reference. The tests above
  // hold that pass to the reference, so a failure here alone points at the cutting or joining of
  // the pieces.
  const WalkLines want = list_in_blocks(input, 0);
  // Every place for a small log; a large one in some fifty pieces. One
  // thread takes the pieces one after another, more take them side by side.
  const std::uint64_t size = input.logs[0].bytes.size();
  struct Way {
    std::uint64_t piece_size;
    unsigned threads;
  };
  std::vector<Way> ways = {{1, 1}, {1, 3}, {7, 2}};
  // One-byte pieces of a log this size would mean millions of them. The 1 added rounds the piece
  // size up: 3145728 bytes in fifty parts give 62915, and in seven parts 449390, so no small piece
  // is left over from the division.
  if (size > 65536) ways = {{size / 50 + 1, 3}, {size / 7 + 1, 2}};
  for (const Way& way : ways) {
    const WalkLines got = list_in_pieces(input, way.piece_size, way.threads);
    if (got.rows != want.rows || got.json != want.json) {
      return "pieces of " + std::to_string(way.piece_size) + " bytes, " +
             std::to_string(way.threads) + " threads";
    }
  }
  return "";
}

TEST(ReferenceWalk, PiecesAgreeWithTheOnePassOnHostileLogs) {
  for (const HostileCase& c : hostile_cases()) {
    // Taken by copy, unlike in the tests above, because the collapse setting is cleared in it.
    for (WalkInput input : variants_of(one_log(c.log))) {
      // --collapse is never listed in pieces.
      input.collapse.reset();
      EXPECT_EQ(pieces_disagree(input), "") << c.what << " (local mode " << input.local_mode
                                            << (input.json ? ", with --json" : "") << ")";
    }
  }
}

TEST(ReferenceWalk, PiecesAgreeWithTheOnePassOnRandomLogs) {
  // This seed differs from those of the other two random tests. With the same seed, random_case
  // would begin with the same case again.
  Random random(19960306);
  int failures = 0;
  for (int n = 0; n < 2000 && failures < 3; ++n) {
    RandomCase c = random_case(random);
    // There is at least one log in any case, so this can cut but not add. Both lists are cut, or
    // the input would keep further named logs with no bytes in them.
    c.logs.resize(1);
    c.input.logs.resize(1);
    c.input.collapse.reset();
    const WalkInput input = input_of(c);
    const std::string parted = pieces_disagree(input);
    if (parted.empty()) continue;
    ++failures;
    ADD_FAILURE() << "random case " << n << " (run date " << run_date_of(input) << "), " << parted
                  << ": " << shown(input.logs[0].bytes);
  }
}

// The fuzzers' seeds, each read as a log of 03/05/96 as the fuzzers read them.
TEST(ReferenceWalk, PiecesAgreeWithTheOnePassOnTheFuzzersSeeds) {
  const std::filesystem::path seeds = std::filesystem::path(TSC_SOURCE_DIR) / "tests/fuzz_seeds";
  int logs = 0;
  for (const char* fuzzer : {"generator_fuzz", "piece_listing_fuzz"}) {
    for (const auto& entry : std::filesystem::directory_iterator(seeds / fuzzer)) {
      // Seeds that are not logs at all still go through as bytes, with the default date and
      // settings of one_log.
      WalkInput input = one_log(tsc::test::read_file(entry.path().string()));
      input.json = true;
      EXPECT_EQ(pieces_disagree(input), "") << entry.path();
      ++logs;
    }
  }
  // Without this, seed folders that had been emptied would let the test pass having compared
  // nothing.
  EXPECT_GE(logs, 4);
}

}  // namespace
}  // namespace tsc::generator::reference
