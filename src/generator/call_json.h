#pragma once
// A listed call as one line of JSON Lines, for web pages and scripts: the
// texts as the row shows them, in UTF-8, and the figures and letters as data.
//
// {"time":"14:05","user":"JOHN SMITH","place":"ANYTOWN, OK","speed":14400,
//  "minutes":26,"messages":1,"downloads":1,"new_user":false,"comment":false,
//  "paged":false,"end":"carrier","node":1,"date":"1996-03-05",
//  "start":"1996-03-05T14:05:00-05:00","seq":1}
//
// speed is the number the call start line gives before " bps", whether the
// board's table knows it or not (19200, 115200), "local" for a local logon
// (whatever the local mode makes the row show), null when the line names no
// speed; end is "normal", "carrier" or "time limit". date is the listed day,
// start the call's start as local time with the time zone's offset from UTC
// (null when the log's time is no HH:MM of a day), seq the call's place
// among its node log's calls of the day. With --collapse, calls is the
// number of calls the row stands for.

#include <ctime>
#include <string>
#include <string_view>

#include "generator/call_parser.h"
#include "generator/caller_row.h"
#include "generator/day_listing.h"
#include "generator/run_date.h"

namespace tsc::generator {

// The listed day as every JSON line gives it.
class JsonDay {
 public:
  // With `calls`, each line also says how many calls its row stands for.
  explicit JsonDay(const CalendarDate& date, bool calls = false);

  // ,"date":"1996-03-05"
  std::string_view date_key() const { return date_key_; }
  // ,"start":"1996-03-05T
  std::string_view start_key() const { return start_key_; }
  std::string_view offset_at(int minute) { return offsets_.at(minute); }
  bool calls() const { return calls_; }

 private:
  std::string date_key_;
  std::string start_key_;
  DayOffsets offsets_;
  bool calls_;
};

// The most bytes the object of a call takes.
inline constexpr std::size_t kLongestCallJson = 1024;

// The object of the call, without a line end, written at `to` (room for
// kLongestCallJson bytes); returns where it ends. Its texts are those its
// row shows, as put_caller_row gives them in `shown`.
char* put_call_json(char* to, const CallRecord& call, const CallSource& source,
                    const ShownTexts& shown, JsonDay& day);
// The same for a call whose row is not built otherwise: it is built here for
// its texts.
std::string call_json(const CallRecord& call, const CallSource& source, JsonDay& day);

// The status file's object, with its line end: when the run was made (ISO
// 8601 local time with its offset), the listed day, the calls listed of it
// (hidden callers left out, before --collapse and --last), those of each
// node log, the last of them, and the bytes read of the logs.
//
// {"run":"1996-03-05T14:55:02-05:00","date":"1996-03-05","calls":2,
//  "nodes":[{"node":1,"calls":2}],"last":{"time":"14:40","user":"MARY JONES",
//  "node":1},"log_bytes":432}
//
// last is null when no call is listed.
std::string status_json(const DayTally& tally, const CalendarDate& day, std::time_t run_time);

// A JSON string of code page 437 text: quotes, backslashes and control bytes
// escaped, every other byte as the UTF-8 of its glyph.
void append_json_string(std::string& out, std::string_view cp437_text);

}  // namespace tsc::generator
