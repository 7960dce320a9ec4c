// The whole run in this process, in a scratch directory, with the console's
// lines going to a file.
#include "generator/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "generator/display_frame.h"
#include "generator_test_support.h"
#include "shared/pc_colour.h"
#include "support/temp_dir.h"

namespace tsc::generator {
namespace {

using test::dos_text;
using test::example_log_lines;

// The message is an empty line, yet the line has to be there: a configuration of two items stops
// the run with "Input past end of file".
const std::string kConfigOff = "OFF\r\n 0 \r\n\r\n";

// Stricter than rows_of_display_file: text after the last CR LF is reported as a failure, since
// each line of the display file must be ended. The loop then breaks off, as no further line end
// can be found.
std::vector<std::string> dos_lines(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < file.size()) {
    std::size_t end = file.find("\r\n", from);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF at the end of the file";
      break;
    }
    lines.push_back(file.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

// The date is given as day, month, year but written with the month first, so {5, 3, 1996} is
// "03/05/96". Both parts are filled to two digits, and the year 2000 becomes "00".
TEST(RunDate, MonthDayAndYearAsTwoDigitsEach) {
  EXPECT_EQ(run_date_text({5, 3, 1996}), "03/05/96");
  EXPECT_EQ(run_date_text({12, 11, 1995}), "11/12/95");
  EXPECT_EQ(run_date_text({31, 12, 2000}), "12/31/00");
  EXPECT_EQ(run_date_text({1, 1, 2025}), "01/01/25");
}

class GeneratorRun : public ::testing::Test {
 protected:
  // Runs the generator for `today`; what it showed goes to console_.
  int run(CalendarDate today = {5, 3, 1996}, bool terminal = false) {
    // The console's file lies in a directory of its own, so it never stands among the board's
    // files.
    int fd = open(console_dir_.file("console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // An ASSERT returns without a value and cannot be used in a function that returns an int.
    EXPECT_GE(fd, 0);
    int status;
    {
      // The inner block ends the Console while its descriptor is still open; only then is the
      // descriptor closed and the file read back.
      Console console(fd, terminal, false);
      status = run_generator(console, today);
    }
    close(fd);
    console_ = console_dir_.read("console");
    return status;
  }
  // The frame as it looks with no rows between its two blocks. The message left empty by default
  // is the one that kConfigOff gives.
  std::string frame_only(std::string_view message = "") {
    DisplayFrame frame = build_display_frame(message);
    std::vector<std::string> lines = frame.header_block;
    lines.insert(lines.end(), frame.footer_block.begin(), frame.footer_block.end());
    return dos_text(lines);
  }

  // The order of these members matters. They are built from the top down and destroyed from the
  // bottom up, so the scratch directory exists before inside_ takes its path, and inside_ ends
  // before the directory does.
  tsc::test::TempDir board_;
  tsc::test::InDirectory inside_{board_.path()};
  tsc::test::TempDir console_dir_;
  std::string console_;
};

TEST_F(GeneratorRun, AnEmptyLogGivesTheFrameAlone) {
  board_.write("ACTIVITY.1", "");
  board_.write("BBSTSC.CFG", kConfigOff);
  ASSERT_EQ(run(), 0);
  std::string file = board_.read("CALLERS.BBS");
  // The fixed size catches a change in the frame that the comparison below would miss, because
  // that one builds its expected text with the program's own build_display_frame.
  EXPECT_EQ(file.size(), 932u);
  // Seven header lines and six footer lines.
  EXPECT_EQ(dos_lines(file).size(), 13u);
  EXPECT_EQ(file, frame_only());
}

// One log date differs from the run date in the day, the other in the month, so a match on just
// one of the two would let rows through.
TEST_F(GeneratorRun, ALogOfOtherDaysGivesTheFrameAlone) {
  board_.write("ACTIVITY.1",
               dos_text(example_log_lines("03/04/96")) + dos_text(example_log_lines("04/05/96")));
  board_.write("BBSTSC.CFG", kConfigOff);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(board_.read("CALLERS.BBS"), frame_only());
}

TEST_F(GeneratorRun, TwoCallsOfTheDayStandBetweenTheBlocks) {
  board_.write("ACTIVITY.1", dos_text(example_log_lines()));
  // Local mode on; only the text before the comma reaches the header line.
  board_.write("BBSTSC.CFG", "ON\r\n 0 \r\nOpen 24 hours, every day\r\n");
  ASSERT_EQ(run(), 0);
  std::vector<std::string> lines = dos_lines(board_.read("CALLERS.BBS"));
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "@CLS@@NOPAUSE@@0E@Open 24 hours");
  EXPECT_EQ(lines[6], " ");
  EXPECT_EQ(lines[7], test::kJohnSmithRow);
  // The local caller shows 14400 here because the configuration turns local mode on.
  EXPECT_EQ(lines[8], test::kMaryJonesRowFast);
  EXPECT_EQ(lines[9], " ");
  EXPECT_EQ(lines[14], "@0E@@PAUSE@@07@");
}

TEST_F(GeneratorRun, TheRunDateChoosesTheCalls) {
  board_.write("ACTIVITY.1",
               dos_text(example_log_lines("03/05/96")) + dos_text(example_log_lines("11/12/95")));
  board_.write("BBSTSC.CFG", kConfigOff);
  // The run date is 12 November 1995, written "11/12/95" in the log.
  ASSERT_EQ(run({12, 11, 1995}), 0);
  std::vector<std::string> lines = dos_lines(board_.read("CALLERS.BBS"));
  // A row does not show its date, so both halves of the log would give the same texts. The count
  // is what tells them apart: with both days listed there would be 17 lines.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[7], test::kJohnSmithRow);
  EXPECT_EQ(lines[8], test::kMaryJonesRowLocal);
}

TEST_F(GeneratorRun, FileNamesMatchWithoutRegardToCase) {
  board_.write("activity.1", dos_text(example_log_lines()));
  board_.write("Bbstsc.Cfg", kConfigOff);
  board_.write("callers.bbs", "an old screen");
  ASSERT_EQ(run(), 0);
  // The screen is written into the file that is already there under its own spelling, and no
  // second file in capitals may appear beside it.
  EXPECT_FALSE(board_.exists("CALLERS.BBS"));
  EXPECT_EQ(dos_lines(board_.read("callers.bbs")).size(), 15u);
}

// Rows 1 to 18 of the progress screen with their PC colours; the two banner
// lines (rows 6 and 8) are checked for their colour and width only.
struct ShownRow {
  // The number that sgr_foreground_on_black takes. It is checked in the terminal test only, as the
  // rows written as plain lines carry no colour.
  int colour;
  std::string text;
};
// One entry for each row, the empty ones included, since on a terminal an empty row has its colour
// too.
std::vector<ShownRow> expected_progress_rows() {
  // The shade is expected as the bare code page 437 byte, not as UTF-8.
  const std::string shade(79, '\xB2');
  const std::string blank78(78, ' ');
  return {{13, ""},
          {13, shade},
          {14, ""},
          {14, std::string(20, ' ') + "BBS TALLYSCROLL v2.0 for WILDCAT 4.x BBS" +
                   std::string(18, ' ')},
          {14, ""},
          {5, "(banner)"},
          {5, blank78},
          {11, "(banner)"},
          {11, blank78},
          {13, shade},
          {13, ""},
          {10, std::string(29, ' ') + "Reading Activity log."},
          {10, ""},
          {15, std::string(29, ' ') + "MAKING DISPLAY SCREEN"},
          {15, ""},
          {15, std::string(33, ' ') + "PLEASE WAIT..."},
          {15, ""},
          {15, std::string(35, ' ') + "DONE!  :-)"}};
}

// "(banner)" is a marker and not a text to compare: such a row must be 78 characters wide and not
// all blank. Rows are numbered from 1 in the messages.
void expect_row_text(const std::string& shown, const ShownRow& want, std::size_t row) {
  if (want.text == "(banner)") {
    EXPECT_EQ(shown.size(), 78u) << "row " << row;
    EXPECT_NE(shown.find_first_not_of(' '), std::string::npos) << "row " << row;
  } else {
    EXPECT_EQ(shown, want.text) << "row " << row;
  }
}

TEST_F(GeneratorRun, WithoutATerminalTheProgressRowsGoOutAsLines) {
  board_.write("ACTIVITY.1", dos_text(example_log_lines()));
  board_.write("BBSTSC.CFG", kConfigOff);
  ASSERT_EQ(run(), 0);
  std::vector<ShownRow> want = expected_progress_rows();
  std::vector<std::string> shown;
  std::size_t from = 0;
  for (std::size_t end; (end = console_.find('\n', from)) != std::string::npos; from = end + 1) {
    shown.push_back(console_.substr(from, end - from));
  }
  // `from` stands just behind the last LF, so the two are equal only if the output ends there.
  EXPECT_EQ(from, console_.size()) << "nothing after the last row";
  // Asserted, because the loop below uses one index for both lists.
  ASSERT_EQ(shown.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) expect_row_text(shown[i], want[i], i + 1);
}

// The console on a socket that keeps each write apart: the screen goes out in
// two writes, the rows that stand while the log is read, then the rest.
TEST_F(GeneratorRun, TheProgressScreenGoesOutInTwoWrites) {
  board_.write("ACTIVITY.1", dos_text(example_log_lines()));
  board_.write("BBSTSC.CFG", kConfigOff);
  int pair[2];
  // This kind of socket keeps the borders between writes, so one recv gives one write. As it does
  // not block, the reading loop below ends when nothing is left, although the other end is still
  // open.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, pair), 0);
  {
    Console console(pair[0], true, false);
    ASSERT_EQ(run_generator(console, {5, 3, 1996}), 0);
  }
  std::vector<std::string> writes;
  // A packet longer than the buffer would lose its tail, so the buffer is far larger than a screen
  // of 18 rows.
  char packet[65536];
  for (ssize_t n; (n = recv(pair[1], packet, sizeof packet, 0)) > 0;)
    writes.emplace_back(packet, n);
  close(pair[0]);
  close(pair[1]);
  ASSERT_EQ(writes.size(), 2u);
  // The first write starts with the switch to the terminal's alternate screen, and the switch back
  // must not come before the second.
  EXPECT_EQ(writes[0].rfind("\x1b[?1049h", 0), 0u);
  EXPECT_NE(writes[0].find("PLEASE WAIT..."), std::string::npos);
  EXPECT_NE(writes[1].find("DONE!  :-)"), std::string::npos);
  EXPECT_NE(writes[1].find("\x1b[?1049l"), std::string::npos);
}

TEST_F(GeneratorRun, OnATerminalEveryRowHasItsColourAndTheScreenComesBack) {
  board_.write("ACTIVITY.1", dos_text(example_log_lines()));
  board_.write("BBSTSC.CFG", kConfigOff);
  ASSERT_EQ(run({5, 3, 1996}, true), 0);
  // The switch to the alternate screen, the cursor to the top left, and the screen cleared.
  const std::string enter = "\x1b[?1049h\x1b[H\x1b[2J";
  const std::string clear_and_leave = "\x1b[H\x1b[2J\x1b[0m\x1b[?1049l";
  ASSERT_EQ(console_.substr(0, enter.size()), enter);
  // Guards the subtraction in the next line, which would wrap around on a shorter output.
  ASSERT_GE(console_.size(), enter.size() + clear_and_leave.size());
  EXPECT_EQ(console_.substr(console_.size() - clear_and_leave.size()), clear_and_leave);
  // From here `at` walks over the output: for each row it passes the colour code, the text and the
  // LF.
  std::size_t at = enter.size();
  std::size_t row = 0;
  for (const ShownRow& want : expected_progress_rows()) {
    ++row;
    const std::string colour = sgr_foreground_on_black(want.colour);
    // Asserted, because after a wrong colour code every later position would be off.
    ASSERT_EQ(console_.compare(at, colour.size(), colour), 0) << "colour of row " << row;
    at += colour.size();
    std::size_t end = console_.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    expect_row_text(console_.substr(at, end - at), want, row);
    at = end + 1;
  }
  // The last row must be followed directly by the closing sequence, with nothing between them.
  EXPECT_EQ(at, console_.size() - clear_and_leave.size());
}

}  // namespace
}  // namespace tsc::generator

namespace tsc::generator {
namespace {

// The run as another program runs it inside itself: a stop comes back with
// its text and the file it was at, and nothing waits for a key. A log that
// fails when it is read is a link to /proc/self/mem, whose first page no
// process has mapped.
struct QuietCase {
  // Also used as the name of the test, so it must be unique and made of letters, digits and
  // underscores only.
  const char* what;
  test::BoardFiles files;
  GeneratorOptions options;
  int exit_status;
  // Empty for a run that completes, as is the file below.
  const char* stop_text;
  // The name the program asked for, not the one on disk: with "bbstsc.cfg" in the directory the
  // outcome still says "BBSTSC.CFG".
  const char* file;
};

void PrintTo(const QuietCase& c, std::ostream* os) {
  *os << c.what;
}

class QuietRun : public ::testing::TestWithParam<QuietCase> {
 protected:
  tsc::test::TempDir board_;
  tsc::test::InDirectory inside_{board_.path()};
};

// The files are laid out first and the generator then runs in this process. A complete run must
// leave an empty stop message and the caller's row in the display file; a stopped one must give
// the text, the file and the message together.
TEST_P(QuietRun, GivesTheOutcomeInsteadOfReportingIt) {
  const QuietCase& c = GetParam();
  test::lay_out(board_, c.files);
  GeneratorOutcome outcome = generate_quietly({5, 3, 1996}, c.options);
  EXPECT_EQ(outcome.exit_status, c.exit_status);
  EXPECT_EQ(outcome.stop_text, c.stop_text);
  EXPECT_EQ(outcome.file, c.file);
  if (c.exit_status == 0) {
    EXPECT_EQ(outcome.stop_message, "");
    EXPECT_NE(board_.read("CALLERS.BBS").find(test::kJohnSmithRow), std::string::npos);
  } else {
    // Only the start of the message is compared, because the address after it is not part of the
    // case.
    EXPECT_EQ(
        outcome.stop_message.rfind(std::string(c.stop_text) + " in module BBSTSC2  at address ", 0),
        0u)
        << outcome.stop_message;
  }
}

const std::string kDay = dos_text(example_log_lines());
// The arrow makes lay_out create a link. The link opens without an error and fails at the first
// read, which is what sets this stop apart from a missing log.
const std::string kUnreadable = "->/proc/self/mem";

// Both logs are named outright, so the run needs both, even where a case lays out just one.
GeneratorOptions two_logs() {
  GeneratorOptions options;
  options.logs = {"ACTIVITY.1", "ACTIVITY.2"};
  return options;
}

GeneratorOptions json_into(const std::string& name) {
  GeneratorOptions options;
  options.json_file = name;
  return options;
}

// A link to /dev/full can be opened, but every write to it fails for lack of space, which gives
// "Disk full" and not an access error. The last two cases have a good first log, so the outcome
// must name ACTIVITY.2, the log that failed, and not simply the first of the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuietRun,
    ::testing::Values(
        QuietCase{"complete", {{"ACTIVITY.1", kDay}, {"BBSTSC.CFG", kConfigOff}}, {}, 0, "", ""},
        QuietCase{"no_log", {{"BBSTSC.CFG", kConfigOff}}, {}, 255, "File not found", "ACTIVITY.1"},
        QuietCase{"no_config", {{"ACTIVITY.1", kDay}}, {}, 255, "File not found", "BBSTSC.CFG"},
        QuietCase{"config_of_two_items",
                  {{"ACTIVITY.1", kDay}, {"bbstsc.cfg", "OFF\r\n 0 \r\n"}},
                  {},
                  255,
                  "Input past end of file",
                  "BBSTSC.CFG"},
        QuietCase{"display_file_is_a_directory",
                  {{"ACTIVITY.1", kDay}, {"BBSTSC.CFG", kConfigOff}, {"CALLERS.BBS", "/"}},
                  {},
                  255,
                  "Path/File access error",
                  "CALLERS.BBS"},
        QuietCase{
            "display_file_on_a_full_disk",
            {{"ACTIVITY.1", kDay}, {"BBSTSC.CFG", kConfigOff}, {"CALLERS.BBS", "->/dev/full"}},
            {},
            255,
            "Disk full",
            "CALLERS.BBS"},
        QuietCase{
            "json_file_on_a_full_disk",
            {{"ACTIVITY.1", kDay}, {"BBSTSC.CFG", kConfigOff}, {"CALLS.JSONL", "->/dev/full"}},
            json_into("CALLS.JSONL"),
            255,
            "Disk full",
            "CALLS.JSONL"},
        QuietCase{"log_that_fails_to_read",
                  {{"ACTIVITY.1", kUnreadable}, {"BBSTSC.CFG", kConfigOff}},
                  {},
                  255,
                  "Device I/O error",
                  "ACTIVITY.1"},
        QuietCase{"one_of_two_logs_fails_to_read",
                  {{"ACTIVITY.1", kDay}, {"ACTIVITY.2", kUnreadable}, {"BBSTSC.CFG", kConfigOff}},
                  two_logs(),
                  255,
                  "Device I/O error",
                  "ACTIVITY.2"},
        QuietCase{"second_of_two_logs_missing",
                  {{"ACTIVITY.1", kDay}, {"BBSTSC.CFG", kConfigOff}},
                  two_logs(),
                  255,
                  "File not found",
                  "ACTIVITY.2"}),
    [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tsc::generator
