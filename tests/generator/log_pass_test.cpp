/*
 * Checks which calls of a log get a caller row, and what the rows hold, without starting the
 * program. Each test builds a log as text and hands it with a run date to rows_of_log, then
 * compares whole rows or just the names cut out of them. The cases place the separators
 * themselves, because where a call is closed is what they are about.
 */
#include "generator/log_pass.h"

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
using test::rows_of_log;

TEST(LogPass, TheWorkedExampleGivesItsTwoRows) {
  const std::string log = dos_text(example_log_lines());
  // The local mode changes the speed column of the local caller only: "local" with "OFF", "14400"
  // with "ON". John Smith's row is the same both times.
  EXPECT_EQ(rows_of_log(log, "03/05/96", "OFF"),
            (std::vector<std::string>{kJohnSmithRow, kMaryJonesRowLocal}));
  EXPECT_EQ(rows_of_log(log, "03/05/96", "ON"),
            (std::vector<std::string>{kJohnSmithRow, kMaryJonesRowFast}));
  EXPECT_TRUE(rows_of_log(log, "03/06/96").empty());
}

// A short call of the run date, named after its caller.
std::vector<std::string> call_of(const std::string& name, const std::string& date = "03/05/96") {
  return {"10:00 " + name + " [1] - Town at 2400 bps " + date, "10:07 message left"};
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The user names of the rows, in order.
std::vector<std::string> names_in(const std::vector<std::string>& rows) {
  std::vector<std::string> names;
  for (const std::string& row : rows) {
    // Skips the four characters of the colour code and the blank before the name, and ends at the
    // next blank. This fits the one-word names used here; a new user's row has its mark in that
    // place.
    std::size_t from = row.find("@0E@") + 5;
    names.push_back(row.substr(from, row.find(' ', from) - from));
  }
  return names;
}

struct PassCase {
  const char* what;
  std::string log;
  std::vector<std::string> names;
};

TEST(LogPass, SeparatorsAndTheEndOfTheLogCloseCalls) {
  // The log of LF-ended lines is a single line cut at 120 columns, so ANN's start is seen while
  // BOB's, behind 200 letters, is not. A separator closes a call only if one is open, and the end
  // of the log closes the last one.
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
    EXPECT_EQ(names_in(rows_of_log(c.log, "03/05/96")), c.names) << c.what;
  }
}

// The separator closes ANN's call, so the message and the download of the next two lines find no
// open call. CAROL's row must therefore show 0 minutes, 0 messages and 0 downloads.
TEST(LogPass, MessagesAfterASeparatorCountForNoCall) {
  std::string log =
      dos_text({"10:00 ANN [1] - Town at 2400 bps 03/05/96", kSeparator, "10:05 BOB message left",
                "10:06 File X downloaded", "10:10 CAROL [1] - Town at 2400 bps 03/05/96"});
  std::vector<std::string> rows = rows_of_log(log, "03/05/96");
  // Asserted, because the next line reads the second row.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[1].find("@0F@ 0  @0F@ 0   0@0E@"), std::string::npos) << rows[1];
}

}  // namespace
}  // namespace tsc::generator
