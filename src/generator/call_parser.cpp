#include "generator/call_parser.h"

#include <cstring>

#include "shared/ascii_case.h"

namespace tsc::generator {
namespace {

constexpr LogText kSeparator = kSeparatorDashes;

// The texts that give a line its kind and a call start line its parts.
constexpr LogText kMessageLine = "message left";
constexpr LogText kDownloadFile = "File";
constexpr LogText kDownloadDone = "downloaded";
constexpr LogText kCarrierLine = "DROPPING CARRIER";
constexpr LogText kTimeLimitLine = "EXCEEDED";
constexpr LogText kPagedLine = "Paged sysop";
constexpr LogText kCommentLine = "Comment to sysop";
constexpr LogText kNewUserLine = "New user added";
constexpr LogText kNameEnd = "[";
constexpr LogText kPlaceStart = "] -";
constexpr LogText kPlaceEndAt = " at ";
constexpr LogText kPlaceEndLocal = " on locally";

constexpr LogText kLocalText = "on locally";
constexpr LogText kBps = " bps";

// The board's table of speeds: the five bytes before " bps", the digits and
// the cell they give. Of two in one line, the later in the table wins.
struct TableSpeed {
  std::string_view before_bps;
  std::string_view digits;
  std::string_view cell;
};
constexpr TableSpeed kSpeedTable[] = {
    {" 1200", "1200", "@0D@ 1200 "},  {" 2400", "2400", "@0D@ 2400 "},
    {" 4800", "4800", "@0D@ 4800 "},  {" 9600", "9600", "@0D@ 9600 "},
    {"14400", "14400", "@0D@14400 "}, {"28800", "28800", "@0D@28800 "},
};

// The most digits a speed has; a longer number is no speed.
constexpr std::size_t kSpeedDigits = 6;

// What the caller's bracket must hold for the star and the exclamation mark.
// Nothing gives them another value, so an empty bracket gets the star and no
// call gets the exclamation mark; a text of ten blanks would mark nobody.
constexpr std::string_view kStarBracket = "";
constexpr std::string_view kExclamationBracket = "";
constexpr std::string_view kTenBlanks = "          ";

// The column of the next " bps" after the one at `column`, or 0. Most lines
// name one speed: the rest of the line is first looked at for a "b".
std::size_t next_bps(const LogLine& line, std::size_t column) {
  const std::size_t rest_from = column + kBps.text.size() - 1;
  if (rest_from >= line.filled) return 0;
  if (std::memchr(line.columns.data() + rest_from, 'b', line.filled - rest_from) == nullptr)
    return 0;
  return position_of(line, kBps, column + 1);
}

// The speed a call start line names: the cell the board's table of speeds
// gives (five blanks for none), and the digits of the speed, as the table
// has them or else the first one to six digits that stand before " bps"
// after a blank (empty for none, and for a local logon). `local` and `bps`
// are the columns of "on locally" and of the first " bps".
struct LineSpeed {
  std::string_view cell;
  std::string_view digits;
};

LineSpeed speed_of_line(const LogLine& line, std::size_t local, std::size_t bps) {
  // "on locally" comes last in the table, so it wins over any speed.
  if (local != 0) return {kLocalSpeed, {}};
  const std::string_view columns = line.columns;
  const TableSpeed* table = nullptr;
  std::string_view logged;
  // Every " bps" in turn, with the bytes before it: each table text ends
  // with one, so this finds whatever the table's texts would.
  for (std::size_t column = bps; column != 0; column = next_bps(line, column)) {
    const std::size_t at = column - 1;
    // Every table speed ends with "00" before its " bps".
    if (at >= 5 && columns[at - 1] == '0' && columns[at - 2] == '0') {
      const std::string_view before = columns.substr(at - 5, 5);
      for (const TableSpeed& speed : kSpeedTable) {
        // Five bytes each: compared as five, without a call.
        if (std::memcmp(before.data(), speed.before_bps.data(), 5) == 0 &&
            (table == nullptr || &speed > table)) {
          table = &speed;
        }
      }
    }
    std::size_t digits_from = at;
    while (digits_from > 0 && at - digits_from <= kSpeedDigits &&
           is_digit(columns[digits_from - 1])) {
      --digits_from;
    }
    const std::size_t digits = at - digits_from;
    const bool after_blank = digits_from == 0 || columns[digits_from - 1] == ' ';
    if (logged.empty() && digits > 0 && digits <= kSpeedDigits && after_blank) {
      logged = columns.substr(digits_from, digits);
    }
  }
  if (table != nullptr) return {table->cell, table->digits};
  return {kNoSpeed, logged};
}

std::string_view mark_for_bracket(std::string_view bracket) {
  if (bracket == kStarBracket && kStarBracket != kTenBlanks) return kStarMark;
  if (bracket == kExclamationBracket && kExclamationBracket != kTenBlanks) return kExclamationMark;
  return kPlainMark;
}

}  // namespace

bool is_separator_line(const LogLine& line) {
  // Any 52 dashes within the 120 columns cover column 52 or column 104.
  const std::string_view columns = line.columns;
  if (columns.size() == kLineColumns && columns[51] != '-' && columns[103] != '-') return false;
  return holds(line, kSeparator);
}

CallParser::CallParser(std::string_view run_date)
    : run_date_(run_date),
      // By the day's last digit and the slash after it: every date has the
      // slashes, and the days around the run date differ in that digit.
      run_date_text_(run_date_.size() == 8 ? LogText(run_date_, 4, 5) : LogText(run_date_)),
      run_date_search_(run_date_text_),
      message_search_(kMessageLine),
      file_search_(kDownloadFile),
      downloaded_search_(kDownloadDone),
      new_user_search_(kNewUserLine) {
  // Room for the longest texts a line can give, taken once for the whole run.
  record_.start_time.reserve(kLineColumns);
  record_.user_name.reserve(kLineColumns);
  record_.place.reserve(kLineColumns);
  record_.speed_cell.reserve(16);
  record_.logged_speed.reserve(16);
  record_.mark.reserve(16);
}

void CallParser::take_call_start(const LogLine& line) {
  CallRecord& call = record_;
  const std::string_view columns = line.columns;
  call.in_call = true;
  call.counts.minutes = 0;
  call.start_time.assign(take_columns(columns, 1, 5));
  call.start_minute = minute_of_line(columns);

  static constexpr LogText kTexts[] = {kNameEnd, kPlaceStart, kPlaceEndAt, kLocalText, kBps};
  std::size_t at[5];
  positions_of(line, kTexts, 5, at);
  const std::size_t b = at[0], d = at[1], a = at[2], local = at[3], bps = at[4];
  // " on locally" only where "on locally" is.
  const std::size_t o = local != 0 ? position_of(line, kPlaceEndLocal) : 0;

  // The name ends two columns before the caller's "[" and starts in column 7.
  if (b > 8) {
    call.user_name.assign(take_columns(columns, 7, b - 8));
  } else {
    call.user_name.assign(kNoUserName);
  }

  // The place stands between "] - " and " at " (or " on locally").
  std::string_view place = kNoPlace;
  if (a > d + 5) place = take_columns(columns, d + 4, a - d - 4);
  if (o > 0 && o > d + 5) place = take_columns(columns, d + 4, o - d - 4);
  call.place.assign(place.substr(0, kPlaceColumns));

  const LineSpeed speed = speed_of_line(line, local, bps);
  call.speed_cell.assign(speed.cell);
  call.logged_speed.assign(speed.digits);

  std::string_view bracket = d > b ? take_columns(columns, b + 1, d - b - 1) : kTenBlanks;
  call.mark.assign(mark_for_bracket(bracket));
}

void CallParser::apply_time_rule(std::string_view line) {
  CallRecord& call = record_;
  float m = minute_of_line(line);
  if (m > call.start_minute) {
    call.counts.minutes = m - call.start_minute;
  } else if (m < call.start_minute && take_columns(line, 1, 2) == "00") {
    // A call that went on past midnight.
    call.counts.minutes = 1440 - call.start_minute + m;
  }
}

void CallParser::handle_line(const LogLine& line) {
  CallRecord& call = record_;
  // Outside a call only a call start line matters: what the other steps
  // would set there (minutes, mark, letters) is set anew by the next call
  // start line and that call's own lines before any row shows it.
  const bool holds_run_date = run_date_search_.found_in(line);
  if (holds_run_date && take_columns(line.columns, 1, 5) != "     ") take_call_start(line);
  if (!call.in_call) return;
  if (message_search_.found_in(line)) call.counts.messages += 1;
  if (file_search_.found_in(line) && downloaded_search_.found_in(line)) call.counts.downloads += 1;
  apply_time_rule(line.columns);
  if (new_user_search_.found_in(line)) call.mark.assign(kNewUserMark);
  last_line_ = line;
}

// Whether a text holds a C or a P: each of the letters' texts does, so a line
// without either holds none of them.
constexpr bool holds_c_or_p(std::string_view text) {
  return text.find('C') != std::string_view::npos || text.find('P') != std::string_view::npos;
}

const CallRecord& CallParser::record() {
  CallRecord& call = record_;
  call.letters = CallLetters{};
  if (!call.in_call) return call;
  static constexpr LogText kTexts[] = {kCarrierLine, kTimeLimitLine, kPagedLine, kCommentLine};
  static_assert(holds_c_or_p(kCarrierLine.text) && holds_c_or_p(kTimeLimitLine.text) &&
                holds_c_or_p(kPagedLine.text) && holds_c_or_p(kCommentLine.text));
  // Most calls end with a line of neither (a logoff): two quick looks, then
  // no search for the four texts.
  const std::string_view filled = last_line_.columns.substr(0, last_line_.filled);
  if (filled.find('C') == std::string_view::npos && filled.find('P') == std::string_view::npos) {
    return call;
  }
  std::size_t at[4];
  positions_of(last_line_, kTexts, 4, at);
  if (at[0] != 0) call.letters.end_flag = 'X';
  if (at[1] != 0) call.letters.end_flag = 'E';
  if (at[2] != 0) call.letters.paged_flag = 'P';
  if (at[3] != 0) call.letters.comment_flag = 'C';
  return call;
}

void CallParser::close_call() {
  record_.in_call = false;
  // The minutes too: nothing reads them before the next call start sets them.
  record_.counts = CallCounts{};
}

CallStream::CallStream(ByteReader& log, std::string_view run_date)
    : lines_(log), parser_(run_date) {}

const CallRecord* CallStream::next() {
  // The call handed out last is closed only now, once the caller is done
  // reading its record: the next call counts from 0.
  if (close_pending_) {
    parser_.close_call();
    close_pending_ = false;
  }
  if (!walk_to_close() && !parser_.call_open()) return nullptr;
  close_pending_ = true;
  ++calls_handed_out_;
  return &parser_.record();
}

bool CallStream::walk_to_close() {
  for (;;) {
    // Only a line that holds the run date can open a call. A search made
    // while reading the last call's lines may have found already where the
    // run date next occurs.
    if (!parser_.call_open()) {
      lines_.skip_lines_without(parser_.call_start_text(),
                                parser_.next_call_start_from(lines_.offset()));
    }
    if (lines_.at_end()) return false;
    const LogLine line = lines_.read_line();
    // No call is open after a close, so the line after a separator line is
    // never taken as one that closes a call.
    if (parser_.call_open() && is_separator_line(line)) return true;
    parser_.handle_line(line);
  }
}

}  // namespace tsc::generator
