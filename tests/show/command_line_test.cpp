/*
 * Tests how arguments become a request or an error text, how board dates are written and checked,
 * and when output is coloured or waits for a key. Arguments, terminal flags and environment values
 * are passed in as plain values, so tables of cases cover them without a real terminal. Error
 * texts are compared whole: a change of wording has to be made here too.
 */
#include "show/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/terminal_output.h"

namespace tsc::show {
namespace {

TEST(CommandLine, GoodCommandLines) {
  // Mixes both ways to give a value: as the next argument and after "=".
  ParsedCommandLine p = parse_command_line(
      {"--html", "out.html", "--ansi=out.ans", "--date", "02/29/24", "CALLERS.BBS"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.request.file, "CALLERS.BBS");
  EXPECT_EQ(*output_path(p.request.outputs, "--html"), "out.html");
  EXPECT_EQ(*output_path(p.request.outputs, "--ansi"), "out.ans");
  EXPECT_EQ(p.request.date, "02/29/24");

  // After "--" a leading dash no longer marks an option.
  ParsedCommandLine dashed = parse_command_line({"--", "-odd.bbs"});
  EXPECT_EQ(dashed.error, "");
  EXPECT_EQ(dashed.request.file, "-odd.bbs");

  EXPECT_TRUE(parse_command_line({"x", "--help"}).request.help);

  ParsedCommandLine refreshing =
      parse_command_line({"--refresh=60", "--html", "out.html", "CALLERS.BBS"});
  EXPECT_EQ(refreshing.error, "");
  EXPECT_EQ(refreshing.request.output_settings.refresh_seconds, 60);
  // 0 means no refresh; it lies outside the 1 to 86400 an explicit --refresh accepts, so the two
  // cannot be confused.
  EXPECT_EQ(
      parse_command_line({"--html", "o.html", "a.bbs"}).request.output_settings.refresh_seconds, 0);
}

TEST(CommandLine, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // 0 and 86401 lie just outside the range; 60 is inside it, so only the missing --html is wrong
  // there. 13/01/24 has the right shape but no such month.
  const std::vector<Case> cases = {
      {{}, "no display file named"},
      {{"a.bbs", "b.bbs"}, "one display file at a time"},
      {{"--colour", "a.bbs"}, "unknown option '--colour'"},
      {{"a.bbs", "--html"}, "--html needs a value"},
      {{"--ansi=", "a.bbs"}, "--ansi needs a value"},
      {{"--date", "2024-02-29", "a.bbs"}, "--date wants MM/DD/YY, not '2024-02-29'"},
      {{"--date", "13/01/24", "a.bbs"}, "--date wants MM/DD/YY, not '13/01/24'"},
      {{"--refresh", "60", "a.bbs"}, "--refresh is for the web page: give --html too"},
      {{"--html", "o.html", "--refresh", "0", "a.bbs"},
       "--refresh wants a whole number of seconds from 1 to 86400, not '0'"},
      {{"--html", "o.html", "--refresh=1m", "a.bbs"},
       "--refresh wants a whole number of seconds from 1 to 86400, not '1m'"},
      {{"--html", "o.html", "--refresh", "86401", "a.bbs"},
       "--refresh wants a whole number of seconds from 1 to 86400, not '86401'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_command_line(c.args).error, c.error) << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST(BoardDate, MonthDayYearInTwoDigitsEach) {
  std::tm date{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 must come out as "26" and "01".
  date.tm_year = 2026 - 1900;
  date.tm_mon = 0;
  date.tm_mday = 5;
  EXPECT_EQ(board_date(date), "01/05/26");
  date.tm_year = 1999 - 1900;
  date.tm_mon = 11;
  date.tm_mday = 31;
  EXPECT_EQ(board_date(date), "12/31/99");
  EXPECT_TRUE(is_board_date(today_board_date()));

  for (const char* bad :
       {"", "1/5/26", "01-05-26", "00/05/26", "01/00/26", "01/32/26", "0a/05/26", "01/05/2026"}) {
    EXPECT_FALSE(is_board_date(bad)) << bad;
  }
  EXPECT_TRUE(is_board_date("12/31/00"));
}

TEST(OutputMode, ColoursOnlyOnATerminalThatTakesThemAndWaitsOnlyWithSomeoneThere) {
  struct Case {
    bool in_tty, out_tty;
    const char* term;
    const char* no_color;
    bool colour, pauses;
  };
  // In these rows colour depends on the output side and the environment, while a pause needs both
  // ends to be terminals and ignores TERM and NO_COLOR.
  const std::vector<Case> cases = {
      {true, true, "xterm", nullptr, true, true},    {false, true, "xterm", nullptr, true, false},
      {true, false, "xterm", nullptr, false, false}, {true, true, "xterm", "1", false, true},
      {true, true, "xterm", "", true, true},  // an empty NO_COLOR asks for nothing
      {true, true, "dumb", nullptr, false, true},    {true, true, nullptr, nullptr, false, true},
  };
  for (const Case& c : cases) {
    OutputMode mode = choose_output_mode({c.in_tty, c.out_tty, c.term, c.no_color});
    // A null char pointer must not be streamed, hence the "-".
    EXPECT_EQ(mode.colour, c.colour)
        << c.in_tty << c.out_tty << (c.term ? c.term : "-") << (c.no_color ? c.no_color : "-");
    EXPECT_EQ(mode.pauses, c.pauses) << c.in_tty << c.out_tty;
  }
}

}  // namespace
}  // namespace tsc::show
