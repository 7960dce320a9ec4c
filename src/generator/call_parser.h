#pragma once
// Follows the calls of the activity log line by line. A line that holds the
// run date opens a call; the lines after it add to its messages and downloads
// and set its letters, and the time at the start of every line sets its
// minutes. Every test is a plain, case-sensitive byte comparison within the
// line buffer's 120 columns. A separator line closes the open call, and so
// does the end of the log.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "generator/log_line.h"
#include "shared/text_file.h"

namespace tsc::generator {

// A call's texts when its start line gives none, its marks and the local speed.
inline constexpr std::string_view kNoUserName = " ";
inline constexpr std::string_view kNoPlace = "   ";
inline constexpr std::string_view kNoSpeed = "     ";
inline constexpr std::string_view kPlainMark = " ";
inline constexpr std::string_view kNewUserMark = "@0A@N@8B@";
inline constexpr std::string_view kStarMark = "@8A@*@0E@";
inline constexpr std::string_view kExclamationMark = "@0A@!@0E@";
inline constexpr std::string_view kLocalSpeed = "@0D@local ";

// The place is cut to the columns it has in the row.
inline constexpr std::size_t kPlaceColumns = 25;

// The figures a call's row shows: minutes on line, messages left, files
// downloaded.
struct CallCounts {
  float minutes = 0;
  float messages = 0;
  float downloads = 0;
};

// The row's three letters, as the call's last line sets them.
struct CallLetters {
  char end_flag = 'N';      // N normal, X carrier dropped, E time limit exceeded
  char paged_flag = ' ';    // P when the caller paged the sysop
  char comment_flag = ' ';  // C when the caller left a comment to the sysop
};

// What the log says about one call, gathered line by line while the call is
// open and turned into a caller row when it closes. One record serves every
// call of the run; its numbers are single-precision, as the board's own
// figures always were.
struct CallRecord {
  bool in_call = false;
  std::string start_time;              // columns 1 to 5 of the call's first line
  float start_minute = 0;              // minutes since midnight at the start
  std::string user_name{kNoUserName};  // as taken from the log
  std::string place{kNoPlace};         // at most kPlaceColumns characters
  std::string speed_cell{kNoSpeed};    // such as "@0D@14400 "
  std::string logged_speed;            // the digits of the speed the line names, such as "19200"
  std::string mark{kPlainMark};        // blank, new-user or star mark
  // Cleared as one when the call closes; a second call start line within
  // the call sets only the minutes back to 0 and keeps the rest.
  CallCounts counts;
  CallLetters letters;
};

// What the listing knows of a call beyond its record: the board node whose
// log holds it, its place among that log's calls of the day (from 1; every
// call counts, listed or not, so the number stays the call's own while the
// log only grows), and how many calls its row stands for.
struct CallSource {
  std::uint64_t seq = 0;
  int node = 1;
  std::uint32_t calls = 1;
};

// What a separator line holds, the line the board writes before every call.
inline constexpr std::string_view kSeparatorDashes =
    "----------------------------------------------------";
static_assert(kSeparatorDashes.size() == 52);

// Whether the line is a separator line: 52 dashes in a row.
bool is_separator_line(const LogLine& line);

class CallParser {
 public:
  explicit CallParser(std::string_view run_date);
  CallParser(const CallParser&) = delete;
  CallParser& operator=(const CallParser&) = delete;

  // The line steps for one line of the log (a separator line that closes a
  // call never reaches them). The line is to stay as it is until the next
  // line is handed over and the record read, as the line reader keeps it.
  void handle_line(const LogLine& line);

  bool call_open() const { return record_.in_call; }
  // The call as the lines so far make it. Its letters are those of its last
  // line, and only that line decides them, so they are looked for now.
  const CallRecord& record();
  // The text a line must hold to start a call: the run date.
  const LogText& call_start_text() const { return run_date_text_; }
  // The offset of that text's next occurrence in the log from `offset` on,
  // when a search of the lines so far found it; LogLineReader::kUnknownOffset
  // otherwise.
  std::uint64_t next_call_start_from(std::uint64_t offset) const {
    return run_date_search_.next_offset_from(offset);
  }

  // Ends the open call once its row has been written: the next call counts
  // its messages and downloads from 0.
  void close_call();

 private:
  void take_call_start(const LogLine& line);
  void apply_time_rule(std::string_view line);

  std::string run_date_;
  LogText run_date_text_;
  // The texts every line of a call is tested for.
  CachedTextSearch run_date_search_;
  CachedTextSearch message_search_;
  CachedTextSearch file_search_;
  CachedTextSearch downloaded_search_;
  CachedTextSearch new_user_search_;
  CallRecord record_;
  // The call's last line so far, for its letters.
  LogLine last_line_{std::string_view()};
};

// Reads one log up to the next call that closes. A separator line closes the
// open call (and is no line of the next one); a call still open at the end of
// the log closes there.
class CallStream {
 public:
  CallStream(ByteReader& log, std::string_view run_date);
  CallStream(const CallStream&) = delete;
  CallStream& operator=(const CallStream&) = delete;

  // The call that closed next, valid until the next call of next(); nullptr
  // once the log has no more calls.
  const CallRecord* next();
  // The place of that call among the log's calls of the day, from 1.
  std::uint64_t seq() const { return calls_handed_out_; }

 private:
  // The line walk: every line into the line buffer and through the line
  // steps, up to a separator line that closes the open call (true) or the end
  // of the log (false). While no call is open, the lines that cannot start
  // one are passed over unread.
  bool walk_to_close();

  LogLineReader lines_;
  CallParser parser_;
  bool close_pending_ = false;  // the call handed out last is still open in the parser
  std::uint64_t calls_handed_out_ = 0;
};

}  // namespace tsc::generator
