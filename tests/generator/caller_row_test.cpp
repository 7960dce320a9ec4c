/*
 * Checks the text of a caller's row down to its colour codes. Most tests start from one plain
 * record, change a field and build the row directly with build_caller_row; those about skipped
 * calls and speeds also send a small log through list_day, which yields rows and JSON lines
 * together. Cells have fixed widths in visible characters, so the expected strings count blanks
 * after the codes are set aside.
 */
#include "generator/caller_row.h"

#include <gtest/gtest.h>

#include <string>

#include "generator_test_support.h"

namespace tsc::generator {
namespace {

// A plain call: 14:05, JOHN SMITH from Anytown at 14400 baud, 26 minutes.
CallRecord plain_call() {
  // Holds the values the parser gets from the first call of the worked example, so both ways must
  // lead to the same row. Fields not set here, such as the mark, keep their defaults.
  CallRecord call;
  call.in_call = true;
  call.start_time = "14:05";
  call.user_name = "JOHN SMITH";
  call.place = "Anytown, OK";
  call.speed_cell = "@0D@14400 ";
  call.counts.minutes = 26;
  call.counts.messages = 1;
  call.counts.downloads = 1;
  call.letters.end_flag = 'X';
  return call;
}

std::string row_of(const CallRecord& call, std::string_view local_mode = "OFF") {
  // Old text in the row shows that building replaces it; if it were appended to, each comparison
  // would fail.
  std::string row = "old";
  RowSettings settings;
  settings.local_mode = local_mode;
  EXPECT_TRUE(build_caller_row(call, settings, row));
  return row;
}

// The rows and JSON lines of a log of 03/05/96.
void list_log(const std::string& log, const ListingSettings& settings, test::CollectedLines& rows,
              test::CollectedLines* json) {
  // Reads from the caller's string, which outlives the listing.
  ByteReader bytes(log);
  // A null json asks for the rows alone.
  list_day({{&bytes, 1}}, settings, rows, json);
}

TEST(CallerRow, LinesUpItsCellsUnderTheHeadings) {
  EXPECT_EQ(row_of(plain_call()), test::kJohnSmithRow);
}

struct RowCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*change)(CallRecord&);
  std::string_view local_mode;
  std::string row;
};

TEST(CallerRow, EdgeCasesOfItsCells) {
  // All that follows the name's 26 columns. The place is filled to 25: 11 characters and 14
  // blanks. The doubled @0D@ is one code from the row and one from the speed cell, which is why a
  // call without a speed shows it once.
  const std::string tail = "@0A@ANYTOWN, OK              @0D@@0D@14400 @0F@26  @0F@ 1   1@0E@  X";
  // Short names are filled up to 26, so JOHN SMITH takes 16 blanks. Counts are not cut: 125 needs
  // three columns where " 1" needs two, and the rest of the row moves right by one.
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
         // Each bad byte becomes one blank, so the length stays 13 and 13 blanks fill the cell.
         // Without this a caller's name could carry colour codes into the display.
         c.user_name = "@0C@EVIL\x1B[5m\x7F";
         // 11 characters, of which both @ signs, the CR and the LF turn into blanks; 14 more make
         // up the 25.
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
         c.counts.minutes = 9;
         c.counts.messages = 10;
         c.counts.downloads = 125;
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
    // Works on a fresh plain call, so no change reaches the next case.
    c.change(call);
    EXPECT_EQ(row_of(call, c.local_mode), c.row) << c.what;
  }
}

TEST(CallerRow, ACallWithoutAUserNameGetsNoRow) {
  CallRecord call = plain_call();
  // A single blank is how the parser leaves a name it did not find. A name of "@" also shows as
  // blanks but still gets its row.
  call.user_name = " ";
  std::string row = "untouched";
  EXPECT_FALSE(build_caller_row(call, RowSettings{}, row));
  // A refused call must leave the caller's string alone.
  EXPECT_EQ(row, "untouched");
  test::CollectedLines lines;
  // The same rule through the whole listing: the bracket in column 7 leaves no room for a name,
  // and the call after the separator must still be listed.
  list_log(test::dos_text({"14:05 [12] - Anytown, OK at 14400 bps 03/05/96", test::kSeparator,
                           "14:05 JOHN SMITH [12] - Anytown, OK at 14400 bps 03/05/96",
                           "14:31 DROPPING CARRIER"}),
           test::listing_for(), lines, nullptr);
  EXPECT_EQ(test::names_in(lines.lines), std::vector<std::string>{"JOHN SMITH"});
}

// The speed a call start line names: the cell the row shows without options,
// with --all-speeds and with --speed-label TELNT (alone, and with
// --all-speeds too: the label wins), and the JSON value, which is always the
// logged number.
TEST(CallerRow, LoggedSpeedsInTheCellAndTheJson) {
  // One start line with the cell expected under each option. The JSON text is given once, because
  // no option may change it.
  struct SpeedCase {
    std::string in_line;
    std::string board_cell;  // the row's cell without options
    std::string every_cell;  // with --all-speeds
    std::string label_cell;  // with --speed-label TELNT
    std::string json;
  };
  const std::string none = "     ";
  const std::string telnt = "@0D@TELNT ";
  // A speed from the board's table wins even when another stands before it; outside the table the
  // first one counts. Six digits are shown in thousands, cut and not rounded, so 999999 gives
  // 999K, and seven digits are no speed. The label replaces only a logged speed the board would
  // leave blank. In the last case 30 characters and 80 blanks put the text in columns 111 to 122,
  // past the limit.
  const std::vector<SpeedCase> cases = {
      {"at 1200 bps", "@0D@ 1200 ", "@0D@ 1200 ", "@0D@ 1200 ", "1200"},
      {"at 14400 bps", "@0D@14400 ", "@0D@14400 ", "@0D@14400 ", "14400"},
      {"at 28800 bps", "@0D@28800 ", "@0D@28800 ", "@0D@28800 ", "28800"},
      {"at 19200 bps", none, "@0D@19200 ", telnt, "19200"},
      {"at 33600 bps", none, "@0D@33600 ", telnt, "33600"},
      {"at 38400 bps", none, "@0D@38400 ", telnt, "38400"},
      {"at 57600 bps", none, "@0D@57600 ", telnt, "57600"},
      {"at 100000 bps", none, "@0D@ 100K ", telnt, "100000"},
      {"at 115200 bps", none, "@0D@ 115K ", telnt, "115200"},
      {"at 999999 bps", none, "@0D@ 999K ", telnt, "999999"},
      {"at 300 bps", none, "@0D@  300 ", telnt, "300"},
      {"at 09600 bps", none, "@0D@09600 ", telnt, "9600"},
      {"at 1234567 bps", none, none, none, "null"},
      {"at 19200bps", none, none, none, "null"},
      {"at v19200 bps", none, none, none, "null"},
      {"at 19200 bps, then 2400 bps", "@0D@ 2400 ", "@0D@ 2400 ", "@0D@ 2400 ", "2400"},
      {"at 19200 bps or 38400 bps", none, "@0D@19200 ", telnt, "19200"},
      {"on locally", "@0D@local ", "@0D@local ", "@0D@local ", "\"local\""},
      {"by telnet", none, none, none, "null"},
      {std::string(80, ' ') + "at 19200 bps", none, none, none, "null"},  // past column 120
  };
  struct Options {
    bool every;
    const char* label;
  };
  for (const SpeedCase& c : cases) {
    // An hour on line: the minutes take both their columns.
    const std::string log =
        "14:05 ANN [1] - 03/05/96 Town " + c.in_line + "\r\n15:05 Normal logoff\r\n";
    for (const Options& o :
         {Options{false, ""}, Options{true, ""}, Options{false, "TELNT"}, Options{true, "TELNT"}}) {
      test::CollectedLines rows, json;
      ListingSettings settings = test::listing_for();
      settings.row.every_speed = o.every;
      settings.row.speed_label = o.label;
      list_log(log, settings, rows, &json);
      ASSERT_EQ(rows.lines.size(), 1u) << c.in_line;
      const std::string& row = rows.lines[0];
      // The first @0D@ belongs to the row itself, and adding 4 steps over it. In "@0D@@0D@19200
      // @0F@60" the cell is then "@0D@19200 ".
      const std::size_t cell = row.find("@0D@") + 4;
      // The label is asked for first, since it wins when both options are on.
      const std::string& want = *o.label != 0 ? c.label_cell
                                : o.every     ? c.every_cell
                                              : c.board_cell;
      EXPECT_EQ(row.substr(cell, row.find("@0F@") - cell), want)
          << c.in_line << (o.every ? ", --all-speeds" : "") << (*o.label ? ", --speed-label" : "");
      // Whenever a speed shows, a blank ends it and the minutes stand in
      // columns 64 and 65.
      if (row.find("@0D@@0D@") != std::string::npos) {
        // Time 5, mark 1, name 26, place 25 and speed 6 make 63 columns, the last of them blank.
        // That blank is at index 62, where the search text starts.
        EXPECT_EQ(test::visible(row).find(" 60   0   0"), 62u) << c.in_line << ": " << row;
      }
      ASSERT_EQ(json.lines.size(), 1u);
      // The comma closes the number, so 19200 cannot match the start of a longer one.
      EXPECT_NE(json.lines[0].find("\"speed\":" + c.json + ","), std::string::npos)
          << c.in_line << ": " << json.lines[0];
    }
  }
}

// Fractions lose their leading zero, minus zero shows no sign, and large values are written out
// without an exponent. 16777216 is 2 to the power 24, up to which a float holds every whole
// number.
TEST(CallerRow, CountsAreDigitsWithABlankInFrontBelowTen) {
  struct {
    float value;
    const char* text;
  } cases[] = {{0, " 0"},
               {7, " 7"},
               {10, "10"},
               {26, "26"},
               {130, "130"},
               {0.5f, " .5"},
               {-3, " -3"},
               {-0.0f, " 0"},
               {9999999, "9999999"},
               {1e7f, "10000000"},
               {16777216.0f, "16777216"},
               {1440.5f, "1440.5"}};
  for (const auto& c : cases) {
    std::string out;
    append_count_text(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

}  // namespace
}  // namespace tsc::generator
