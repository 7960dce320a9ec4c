#include "generator/call_parser.h"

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

struct SpeedText {
  LogText in_line;
  std::string_view cell;
};

// Tested in this order; a later text that the line holds wins.
constexpr SpeedText kSpeedTexts[] = {
    {" 1200 bps", "@0D@ 1200 "}, {" 2400 bps", "@0D@ 2400 "}, {" 4800 bps", "@0D@ 4800 "},
    {" 9600 bps", "@0D@ 9600 "}, {"14400 bps", "@0D@14400 "}, {"28800 bps", "@0D@28800 "},
    {"on locally", kLocalSpeed},
};

// What the caller's bracket must hold for the star and the exclamation mark.
// Nothing gives them another value, so an empty bracket gets the star and no
// call gets the exclamation mark; a text of ten blanks would mark nobody.
constexpr std::string_view kStarBracket = "";
constexpr std::string_view kExclamationBracket = "";
constexpr std::string_view kTenBlanks = "          ";

std::string_view mark_for_bracket(std::string_view bracket) {
  if (bracket == kStarBracket && kStarBracket != kTenBlanks) return kStarMark;
  if (bracket == kExclamationBracket && kExclamationBracket != kTenBlanks) return kExclamationMark;
  return kPlainMark;
}

}  // namespace

bool is_separator_line(std::string_view line) {
  // Any 52 dashes within the 120 columns cover column 52 or column 104.
  if (line.size() == kLineColumns && line[51] != '-' && line[103] != '-') return false;
  return holds(line, kSeparator);
}

CallParser::CallParser(std::string_view run_date)
    : run_date_(run_date), run_date_text_(std::string_view(run_date_)) {
  // Room for the longest texts a line can give, taken once for the whole run.
  record_.start_time.reserve(kLineColumns);
  record_.user_name.reserve(kLineColumns);
  record_.place.reserve(kLineColumns);
  record_.speed_cell.reserve(16);
  record_.mark.reserve(16);
}

bool CallParser::is_call_start_line(std::string_view line) const {
  return take_columns(line, 1, 5) != "     " && holds(line, run_date_text_);
}

void CallParser::take_call_start(std::string_view line) {
  CallRecord& call = record_;
  call.in_call = true;
  call.minutes = 0;
  call.start_time.assign(take_columns(line, 1, 5));
  call.start_minute = minute_of_line(line);

  // The name ends two columns before the caller's "[" and starts in column 7.
  std::size_t b = position_of(line, kNameEnd);
  if (b > 8) {
    call.user_name.assign(take_columns(line, 7, b - 8));
  } else {
    call.user_name.assign(kNoUserName);
  }

  std::size_t d = position_of(line, kPlaceStart);
  std::size_t a = position_of(line, kPlaceEndAt);
  std::size_t o = position_of(line, kPlaceEndLocal);
  call.mark.assign(kPlainMark);

  // The place stands between "] - " and " at " (or " on locally").
  std::string_view place = kNoPlace;
  if (a > d + 5) place = take_columns(line, d + 4, a - d - 4);
  if (o > 0 && o > d + 5) place = take_columns(line, d + 4, o - d - 4);
  call.place.assign(place.substr(0, kPlaceColumns));

  call.speed_cell.assign(kNoSpeed);
  for (const SpeedText& speed : kSpeedTexts) {
    if (holds(line, speed.in_line)) call.speed_cell.assign(speed.cell);
  }

  std::string_view bracket = d > b ? take_columns(line, b + 1, d - b - 1) : kTenBlanks;
  call.mark.assign(mark_for_bracket(bracket));
}

void CallParser::apply_time_rule(std::string_view line) {
  CallRecord& call = record_;
  float m = minute_of_line(line);
  if (m > call.start_minute) {
    call.minutes = m - call.start_minute;
  } else if (m < call.start_minute && take_columns(line, 1, 2) == "00") {
    // A call that went on past midnight.
    call.minutes = 1440 - call.start_minute + m;
  }
}

void CallParser::handle_line(std::string_view line) {
  CallRecord& call = record_;
  if (is_call_start_line(line)) take_call_start(line);
  if (call.in_call && holds(line, kMessageLine)) call.messages += 1;
  if (call.in_call && holds(line, kDownloadFile) && holds(line, kDownloadDone)) call.downloads += 1;
  // The letters that reach the row are those of the call's last line.
  call.end_flag = 'N';
  call.paged_flag = ' ';
  call.comment_flag = ' ';
  apply_time_rule(line);
  if (!call.in_call) return;
  if (holds(line, kCarrierLine)) call.end_flag = 'X';
  if (holds(line, kTimeLimitLine)) call.end_flag = 'E';
  if (holds(line, kPagedLine)) call.paged_flag = 'P';
  if (holds(line, kCommentLine)) call.comment_flag = 'C';
  if (holds(line, kNewUserLine)) call.mark.assign(kNewUserMark);
}

void CallParser::close_call() {
  record_.in_call = false;
  record_.messages = 0;
  record_.downloads = 0;
}

CallStream::CallStream(ByteReader& log, std::string_view run_date)
    : lines_(log), parser_(run_date) {}

const CallRecord* CallStream::next() {
  // The call handed out last closes only now, once its reader is done with it:
  // the next call counts its messages and downloads from 0.
  if (close_pending_) {
    parser_.close_call();
    close_pending_ = false;
  }
  if (!walk_to_close() && !parser_.call_open()) return nullptr;
  close_pending_ = true;
  return &parser_.record();
}

bool CallStream::walk_to_close() {
  while (!lines_.at_end()) {
    std::string_view line = lines_.read_line();
    // No call is open after a close, so the line after a separator line is
    // never taken as one that closes a call.
    if (parser_.call_open() && is_separator_line(line)) return true;
    parser_.handle_line(line);
  }
  return false;
}

}  // namespace tsc::generator
