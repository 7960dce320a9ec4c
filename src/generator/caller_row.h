#pragma once
// One call as one row of the display file: time, mark, user name, place,
// speed, minutes, messages, downloads and the three letters, in the board's
// colour codes, lined up under the headings of the frame.

#include <string>
#include <string_view>

#include "generator/call_parser.h"

namespace tsc::generator {

// How a row shows a call: the configuration's setting and the options that
// change the row.
struct RowSettings {
  // The configuration's SysOp Local Mode: exactly "ON" lists local logons as
  // 14400-baud calls.
  std::string local_mode = "OFF";
  // --all-speeds: a speed the board's table does not know, such as 19200,
  // shows in the speed cell as the table's speeds do, where the board's row
  // leaves five blanks; six digits as thousands (115K).
  bool every_speed = false;
  // --speed-label: such a speed shows as this text (at most five bytes)
  // instead, whether or not every speed is shown.
  std::string speed_label;
  // --node-mark: the last kNodeMarkColumns of the place column show the
  // call's node and a blank ("  #2 ").
  bool node_mark = false;
};

// How many columns of the place the node mark takes.
inline constexpr std::size_t kNodeMarkColumns = 5;

// The row of a call in `row` (its old content replaced). False, and no row,
// for a call without a user name.
bool build_caller_row(const CallRecord& call, const RowSettings& settings, std::string& row,
                      int node = 1);

// Where a row shows the call's texts, as it shows them: the time, and the
// name and the place without the blanks that fill their columns. Views into
// the room the row was built in; each may be read kRowSlack bytes from its
// start.
struct ShownTexts {
  std::string_view time;
  std::string_view name;
  std::string_view place;
};

// How many bytes past a row's end its room holds.
inline constexpr std::size_t kRowSlack = 32;

// The same row for any call of board node `node`, built in `room` (grown to
// fit it and kRowSlack bytes more, never shrunk, so that a run's rows take no
// allocation): a view of it there, and with `shown`, where it shows the
// call's texts (the whole place, even where the node mark cuts it).
std::string_view put_caller_row(const CallRecord& call, const RowSettings& settings, int node,
                                std::string& room, ShownTexts* shown = nullptr);

// The speed cell for the digits of a logged speed: "@0D@", the digits right
// aligned in five columns and a blank (" 1200 ", "19200 "); six digits in
// thousands, cut, with a K (" 115K ").
void append_speed_cell(std::string& out, std::string_view digits);

// The user name as the row shows it (cut to its columns, upper-cased, "@"
// and control bytes as blanks), without the blanks that fill its columns.
std::string shown_user_name(std::string_view user_name);

// Whether two user names show as the same name in a row.
bool same_shown_name(std::string_view a, std::string_view b);

// The start time as the row shows it ("@" and control bytes as blanks),
// without blanks at its end.
std::string shown_start_time(std::string_view start_time);

// Any text with its bytes as the row shows a caller's: a..z upper-cased, "@"
// and control bytes as blanks; nothing cut.
std::string shown_caller_text(std::string_view text);

// The user name cut to its columns.
std::string_view user_name_cut(std::string_view user_name);

// A count as the row shows it: its digits, with one blank in front below 10.
void append_count_text(std::string& out, float value);

}  // namespace tsc::generator
