#include "generator/caller_row.h"

#include <gtest/gtest.h>

#include <string>

#include "generator_test_support.h"

namespace tsc::generator {
namespace {

// A plain call: 14:05, JOHN SMITH from Anytown at 14400 baud, 26 minutes.
CallRecord plain_call() {
  CallRecord call;
  call.in_call = true;
  call.start_time = "14:05";
  call.user_name = "JOHN SMITH";
  call.place = "Anytown, OK";
  call.speed_cell = "@0D@14400 ";
  call.minutes = 26;
  call.messages = 1;
  call.downloads = 1;
  call.end_flag = 'X';
  return call;
}

std::string row_of(const CallRecord& call, std::string_view local_mode = "OFF") {
  std::string row = "old";
  EXPECT_TRUE(build_caller_row(call, local_mode, row));
  return row;
}

TEST(CallerRow, LinesUpItsCellsUnderTheHeadings) {
  EXPECT_EQ(row_of(plain_call()), test::kJohnSmithRow);
}

struct RowCase {
  const char* what;
  void (*change)(CallRecord&);
  std::string_view local_mode;
  std::string row;
};

TEST(CallerRow, EdgeCasesOfItsCells) {
  const std::string tail = "@0A@ANYTOWN, OK              @0D@@0D@14400 @0F@26  @0F@ 1   1@0E@  X";
  const std::vector<RowCase> cases = {
      {"a name of 26 characters fills its cells",
       [](CallRecord& c) { c.user_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"; }, "OFF",
       "@09@14:05@0E@ ABCDEFGHIJKLMNOPQRSTUVWXYZ" + tail},
      {"a name of 30 characters is cut to 26",
       [](CallRecord& c) { c.user_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"; }, "OFF",
       "@09@14:05@0E@ ABCDEFGHIJKLMNOPQRSTUVWXYZ" + tail},
      {"a name in lower case is shown in upper case, other bytes as they are",
       [](CallRecord& c) { c.user_name = "mary j\x84nes"; }, "OFF",
       "@09@14:05@0E@ MARY J\x84NES" + std::string(16, ' ') + tail},
      {"@ and control bytes in name and place become blanks",
       [](CallRecord& c) {
         c.user_name = "@0C@EVIL\x1B[5m\x7F";
         c.place = "Town@CLS@\r\n";
       },
       "OFF",
       "@09@14:05@0E@  0C EVIL [5M " + std::string(13, ' ') + "@0A@TOWN CLS   " +
           std::string(14, ' ') + "@0D@@0D@14400 @0F@26  @0F@ 1   1@0E@  X"},
      {"no place found: three blanks and 22 more", [](CallRecord& c) { c.place = "   "; }, "OFF",
       "@09@14:05@0E@ JOHN SMITH" + std::string(16, ' ') + "@0A@" + std::string(25, ' ') +
           "@0D@@0D@14400 @0F@26  @0F@ 1   1@0E@  X"},
      {"no speed found: five blanks, one column less",
       [](CallRecord& c) { c.speed_cell = "     "; }, "OFF",
       "@09@14:05@0E@ JOHN SMITH" + std::string(16, ' ') +
           "@0A@ANYTOWN, OK              @0D@     @0F@26  @0F@ 1   1@0E@  X"},
      {"9, 10 and 125 as counts",
       [](CallRecord& c) {
         c.minutes = 9;
         c.messages = 10;
         c.downloads = 125;
       },
       "OFF",
       "@09@14:05@0E@ JOHN SMITH" + std::string(16, ' ') +
           "@0A@ANYTOWN, OK              @0D@@0D@14400 @0F@ 9  @0F@10  125@0E@  X"},
      {"the star mark", [](CallRecord& c) { c.mark = "@8A@*@0E@"; }, "OFF",
       "@09@14:05@0E@@8A@*@0E@JOHN SMITH" + std::string(16, ' ') + tail},
      {"a local call with local mode ON shows 14400",
       [](CallRecord& c) { c.speed_cell = "@0D@local "; }, "ON",
       "@09@14:05@0E@ JOHN SMITH" + std::string(16, ' ') + tail},
      {"a local call with local mode on in lower case stays local",
       [](CallRecord& c) { c.speed_cell = "@0D@local "; }, "on",
       "@09@14:05@0E@ JOHN SMITH" + std::string(16, ' ') +
           "@0A@ANYTOWN, OK              @0D@@0D@local @0F@26  @0F@ 1   1@0E@  X"},
      {"a name of only an @ is still a name", [](CallRecord& c) { c.user_name = "@"; }, "OFF",
       "@09@14:05@0E@ " + std::string(26, ' ') + tail},
      {"a control byte in the time becomes a blank", [](CallRecord& c) { c.start_time = "14\n05"; },
       "OFF", "@09@14 05@0E@ JOHN SMITH" + std::string(16, ' ') + tail},
  };
  for (const RowCase& c : cases) {
    CallRecord call = plain_call();
    c.change(call);
    EXPECT_EQ(row_of(call, c.local_mode), c.row) << c.what;
  }
}

TEST(CallerRow, ACallWithoutAUserNameGetsNoRow) {
  CallRecord call = plain_call();
  call.user_name = " ";
  std::string row = "untouched";
  EXPECT_FALSE(build_caller_row(call, "OFF", row));
  test::CollectedLines lines;
  CallOutputs outputs(lines, nullptr, "OFF", std::nullopt);
  outputs.take(call, 1);
  outputs.take(plain_call(), 1);
  EXPECT_EQ(lines.lines, std::vector<std::string>{test::kJohnSmithRow});
}

TEST(CallerRow, CountsAreDigitsWithABlankInFrontBelowTen) {
  struct {
    float value;
    const char* text;
  } cases[] = {{0, " 0"},    {7, " 7"},     {10, "10"},  {26, "26"},
               {130, "130"}, {0.5f, " .5"}, {-3, " -3"}, {16777216.0f, "16777216"}};
  for (const auto& c : cases) {
    std::string out;
    append_count_text(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

}  // namespace
}  // namespace tsc::generator
