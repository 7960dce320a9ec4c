#include "reference_walk.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>

#include "shared/cp437.h"

namespace tsc::generator::reference {
namespace {

// ---------------------------------------------------------------- the log's lines

constexpr int kColumns = 120;

// Every line of the log, whole. A line is the run of bytes up to the next CR;
// that CR, and one LF right after it, end the line. Any other LF is a
// character of the line, and so is a CR right after such an LF. NULs are
// dropped. The data ends at the end of the bytes or at the first 0x1A.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::size_t end = bytes.find('\x1A');
  if (end == std::string::npos) end = bytes.size();
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < end) {
    std::string line;
    bool after_kept_lf = false;
    while (i < end) {
      char c = bytes[i];
      ++i;
      if (c == '\r' && !after_kept_lf) {
        if (i < end && bytes[i] == '\n') ++i;
        break;
      }
      after_kept_lf = c == '\n';
      if (c != '\0') line.push_back(c);
    }
    lines.push_back(line);
  }
  return lines;
}

// The line buffer: exactly 120 columns, cut or filled up with blanks.
std::string line_buffer(const std::string& line) {
  std::string buffer = line.substr(0, kColumns);
  buffer.resize(kColumns, ' ');
  return buffer;
}

// ---------------------------------------------------------------- columns

// The column where `text` first starts, or 0.
int position(const std::string& buffer, std::string_view text) {
  std::size_t at = buffer.find(text);
  if (at == std::string::npos) return 0;
  return static_cast<int>(at) + 1;
}

bool holds(const std::string& buffer, std::string_view text) {
  return position(buffer, text) != 0;
}

// `count` characters from `column`, shortened to what is left of the buffer.
std::string take(const std::string& buffer, int column, int count) {
  if (count <= 0 || column < 1 || column > static_cast<int>(buffer.size())) return "";
  return buffer.substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The number that columns k and k+1 begin with: blanks skipped, then an
// optional sign, digits and a decimal point with digits; 0 without a digit.
float two_digit_value(const std::string& buffer, int k) {
  std::string pair = take(buffer, k, 2);
  std::size_t i = 0;
  while (i < pair.size() && pair[i] == ' ') ++i;
  bool negative = false;
  if (i < pair.size() && (pair[i] == '+' || pair[i] == '-')) {
    negative = pair[i] == '-';
    ++i;
  }
  bool any_digit = false;
  int whole = 0;
  while (i < pair.size() && is_digit(pair[i])) {
    whole = whole * 10 + (pair[i] - '0');
    any_digit = true;
    ++i;
  }
  int fraction = 0;
  int scale = 1;
  if (i < pair.size() && pair[i] == '.') {
    ++i;
    while (i < pair.size() && is_digit(pair[i])) {
      fraction = fraction * 10 + (pair[i] - '0');
      scale *= 10;
      any_digit = true;
      ++i;
    }
  }
  if (!any_digit) return 0;
  float value =
      static_cast<float>(whole) + static_cast<float>(fraction) / static_cast<float>(scale);
  return negative ? -value : value;
}

// The minutes since midnight of a line that starts "HH:MM".
float minute_of(const std::string& buffer) {
  return two_digit_value(buffer, 1) * 60.0f + two_digit_value(buffer, 4);
}

// ---------------------------------------------------------------- the call record

struct Call {
  bool in_call = false;
  std::string start_time;
  float start_minute = 0;
  std::string user_name;
  std::string place;
  std::string speed_cell;
  std::string other_speed;  // a speed the table does not know, as its digits
  std::string mark;
  float minutes = 0;
  float messages = 0;
  float downloads = 0;
  std::string end_flag;
  std::string paged_flag;
  std::string comment_flag;
};

const std::string kNewUserMark = "@0A@N@8B@";
const std::string kStarMark = "@8A@*@0E@";
const std::string kExclamationMark = "@0A@!@0E@";
const std::string kLocalCell = "@0D@local ";

struct SpeedText {
  std::string in_line;
  std::string cell;
};

const SpeedText kSpeedTable[] = {
    {" 1200 bps", "@0D@ 1200 "},  {" 2400 bps", "@0D@ 2400 "}, {" 4800 bps", "@0D@ 4800 "},
    {" 9600 bps", "@0D@ 9600 "},  {"14400 bps", "@0D@14400 "}, {"28800 bps", "@0D@28800 "},
    {"on locally", "@0D@local "},
};

// The first speed the line names: one to six digits right before " bps", at
// the start of the line or after a blank.
std::string named_speed(const std::string& buffer) {
  for (std::size_t at = buffer.find(" bps"); at != std::string::npos;
       at = buffer.find(" bps", at + 1)) {
    std::size_t from = at;
    while (from > 0 && is_digit(buffer[from - 1])) --from;
    std::size_t digits = at - from;
    if (digits >= 1 && digits <= 6 && (from == 0 || buffer[from - 1] == ' ')) {
      return buffer.substr(from, digits);
    }
  }
  return "";
}

// The two texts a caller's bracket is compared with for the star and the
// exclamation mark: nothing gives them a value, so both are empty.
const std::string kStarText;
const std::string kExclamationText;

void take_call_start(Call& call, const std::string& buffer) {
  call.in_call = true;
  call.minutes = 0;
  call.start_time = take(buffer, 1, 5);
  call.start_minute = minute_of(buffer);

  int b = position(buffer, "[");
  if (b > 8) {
    call.user_name = take(buffer, 7, b - 8);
  } else {
    call.user_name = " ";
  }

  int d = position(buffer, "] -");
  int a = position(buffer, " at ");
  int o = position(buffer, " on locally");

  call.mark = " ";

  call.place = "   ";
  if (a - d > 5) call.place = take(buffer, d + 4, a - d - 4);
  if (o > 0 && o - d > 5) call.place = take(buffer, d + 4, o - d - 4);
  if (a - d - 4 > 25) call.place = call.place.substr(0, 25);
  if (o > 0 && o - d - 4 > 25) call.place = call.place.substr(0, 25);

  call.speed_cell = "     ";
  for (const SpeedText& speed : kSpeedTable) {
    if (holds(buffer, speed.in_line)) call.speed_cell = speed.cell;
  }
  call.other_speed = call.speed_cell == "     " ? named_speed(buffer) : "";

  const std::string ten_blanks(10, ' ');
  std::string bracket = d > b ? take(buffer, b + 1, d - b - 1) : ten_blanks;
  if (bracket == kStarText && kStarText != ten_blanks) {
    call.mark = kStarMark;
  } else if (bracket == kExclamationText && kExclamationText != ten_blanks) {
    call.mark = kExclamationMark;
  } else {
    call.mark = " ";
  }
}

// The line steps, in their order, for one line buffer.
void line_steps(Call& call, const std::string& buffer, const std::string& run_date) {
  // 1. Call start.
  if (holds(buffer, run_date) && take(buffer, 1, 5) != "     ") take_call_start(call, buffer);

  // 2. and 3. The counts.
  if (holds(buffer, "message left") && call.in_call) call.messages = call.messages + 1;
  if (holds(buffer, "File") && holds(buffer, "downloaded") && call.in_call) {
    call.downloads = call.downloads + 1;
  }

  // 4. The letters back to their plain values.
  call.end_flag = "N";
  call.paged_flag = " ";
  call.comment_flag = " ";

  // 5. The time rule.
  float m = minute_of(buffer);
  if (m > call.start_minute) {
    call.minutes = m - call.start_minute;
  } else if (m < call.start_minute && take(buffer, 1, 2) == "00") {
    call.minutes = 1440 - call.start_minute + m;
  }

  // 6. The keyword letters.
  if (call.in_call && holds(buffer, "DROPPING CARRIER")) call.end_flag = "X";
  if (call.in_call && holds(buffer, "EXCEEDED")) call.end_flag = "E";
  if (call.in_call && holds(buffer, "Paged sysop")) call.paged_flag = "P";
  if (call.in_call && holds(buffer, "Comment to sysop")) call.comment_flag = "C";
  if (call.in_call && holds(buffer, "New user added")) call.mark = kNewUserMark;
}

bool is_separator(const std::string& buffer) {
  static const std::string kDashes(52, '-');
  return holds(buffer, kDashes);
}

// Every call of one log as it stands when it closes, in the order of the log.
std::vector<Call> calls_of(const std::string& log_bytes, const std::string& run_date) {
  std::vector<std::string> lines = lines_of(log_bytes);
  std::vector<Call> closed;
  Call call;
  std::size_t next = 0;
  while (next < lines.size()) {
    std::string buffer = line_buffer(lines[next]);
    ++next;
    if (is_separator(buffer) && call.in_call) {
      closed.push_back(call);
      call.in_call = false;
      call.messages = 0;
      call.downloads = 0;
      if (next == lines.size()) break;
      // The line after it is handled at once, without the separator test.
      buffer = line_buffer(lines[next]);
      ++next;
    }
    line_steps(call, buffer, run_date);
  }
  if (call.in_call) closed.push_back(call);
  return closed;
}

// ---------------------------------------------------------------- the caller row

const std::string kNoUserName = " ";
constexpr std::size_t kNameColumns = 26;
constexpr std::size_t kPlaceColumns = 25;

bool is_control(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// A caller's own text as the row shows it: upper-cased (a to z), every "@"
// and control byte a blank.
std::string caller_text(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '@' || is_control(c)) {
      shown.push_back(' ');
    } else if (c >= 'a' && c <= 'z') {
      shown.push_back(static_cast<char>(c - 'a' + 'A'));
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

// The start time as the row shows it: "@" and control bytes as blanks, case kept.
std::string time_text(const std::string& time) {
  std::string shown;
  for (char c : time) shown.push_back(c == '@' || is_control(c) ? ' ' : c);
  return shown;
}

// A name longer than its 26 columns is cut, so the columns after it stay in place.
std::string name_in_row(const std::string& user_name) {
  return user_name.substr(0, kNameColumns);
}

// Digits with "-" for a negative number, one blank in front below 10. A
// fraction (from a time written as ".5") is the shortest decimal that reads
// back as the same single-precision number, without a leading zero.
std::string number_text(float value) {
  std::string text;
  if (value < 10) text += " ";
  if (value < 0) text += "-";
  float magnitude = value < 0 ? -value : value;
  char digits[64];
  std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed);
  std::string shown(digits, r.ptr);
  if (shown.size() > 1 && shown[0] == '0' && shown[1] == '.') shown.erase(0, 1);
  return text + shown;
}

// Right-aligned in `columns`.
std::string right_aligned(const std::string& text, std::size_t columns) {
  return std::string(columns > text.size() ? columns - text.size() : 0, ' ') + text;
}

std::string caller_row(const Call& call, int node, const WalkInput& input) {
  std::string minutes = number_text(call.minutes);
  std::string messages = number_text(call.messages);
  std::string downloads = number_text(call.downloads);
  std::string speed = call.speed_cell;
  if (speed == kLocalCell && input.local_mode == "ON") speed = "@0D@14400 ";
  // A speed the table does not know: --speed-label's text, or with
  // --all-speeds the speed set as the table's are, six digits as thousands.
  const std::string& other = call.other_speed;
  if (speed == "     " && !other.empty()) {
    if (!input.speed_label.empty()) {
      speed = "@0D@" + right_aligned(input.speed_label, 5) + " ";
    } else if (input.all_speeds) {
      const std::string shown =
          other.size() == 6 ? std::to_string(std::stoi(other) / 1000) + "K" : other;
      speed = "@0D@" + right_aligned(shown, 5) + " ";
    }
  }
  std::string name = name_in_row(call.user_name);
  // --node-mark with several logs: the place's last five columns are "#",
  // the node right-aligned in four, and a blank.
  std::string place_cell =
      caller_text(call.place) + std::string(kPlaceColumns - call.place.size(), ' ');
  const bool node_mark = input.node_mark && input.logs.size() > 1;
  if (node_mark) {
    std::string mark = "#" + std::to_string(node);
    if (mark.size() > 4) mark = ">999";
    place_cell = place_cell.substr(0, 20) + "@0B@" + right_aligned(mark, 4) + " ";
  }

  std::string row;
  row += "@09@" + time_text(call.start_time) + "@0E@";
  row += call.mark;
  row += caller_text(name);
  row += std::string(kNameColumns - name.size(), ' ');
  row += "@0A@" + place_cell;
  row += "@0D@";
  row += speed;
  row += "@0F@" + minutes;
  row += "  ";
  row += "@0F@" + messages;
  row += "  ";
  row += downloads;
  row += "@0E@";
  row += call.comment_flag + call.paged_flag + call.end_flag;
  return row;
}

// ---------------------------------------------------------------- the JSON line

std::string without_trailing_blanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string json_string(const std::string& cp437) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : cp437) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (is_control(c)) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else if (u < 0x80) {
      out += c;
    } else {
      append_cp437_utf8(out, u);
    }
  }
  return out + "\"";
}

std::string json_number(float value) {
  char digits[64];
  std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, r.ptr);
}

std::string json_speed(const std::string& cell, const std::string& other_speed) {
  const std::pair<std::string, std::string> speeds[] = {
      {"@0D@ 1200 ", "1200"},      {"@0D@ 2400 ", "2400"},  {"@0D@ 4800 ", "4800"},
      {"@0D@ 9600 ", "9600"},      {"@0D@14400 ", "14400"}, {"@0D@28800 ", "28800"},
      {"@0D@local ", "\"local\""},
  };
  for (const auto& [shown_cell, json] : speeds) {
    if (cell == shown_cell) return json;
  }
  if (other_speed.empty()) return "null";
  // As a JSON number: no leading zeros.
  std::size_t first = other_speed.find_first_not_of('0');
  return first == std::string::npos ? "0" : other_speed.substr(first);
}

std::string json_end(const std::string& end_flag) {
  if (end_flag == "X") return "\"carrier\"";
  if (end_flag == "E") return "\"time limit\"";
  return "\"normal\"";
}

// "+01:00": how far the local time zone is ahead of UTC at that local time
// of the day, the seconds between the wall clock read as UTC and the moment.
std::string utc_offset(const WalkInput& input, int hour, int minute) {
  std::tm wall{};
  wall.tm_year = input.year - 1900;
  wall.tm_mon = input.month - 1;
  wall.tm_mday = input.day;
  wall.tm_hour = hour;
  wall.tm_min = minute;
  wall.tm_isdst = -1;
  const std::time_t moment = std::mktime(&wall);
  std::tm local{};
  localtime_r(&moment, &local);
  const long ahead = static_cast<long>(timegm(&local) - moment) / 60;
  char text[48];
  std::snprintf(text, sizeof text, "%c%02ld:%02ld", ahead < 0 ? '-' : '+', std::labs(ahead) / 60,
                std::labs(ahead) % 60);
  return text;
}

std::string iso_day(const WalkInput& input) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", input.year, input.month, input.day);
  return text;
}

// The call's start as ISO 8601 local time with its offset, or null when the
// start time is no time of a day.
std::string json_start(const std::string& start_time, const WalkInput& input) {
  int hour = -1, minute = -1;
  if (start_time.size() == 5 && start_time[2] == ':' && is_digit(start_time[0]) &&
      is_digit(start_time[1]) && is_digit(start_time[3]) && is_digit(start_time[4])) {
    hour = std::stoi(start_time.substr(0, 2));
    minute = std::stoi(start_time.substr(3, 2));
  }
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return "null";
  return "\"" + iso_day(input) + "T" + start_time + ":00" + utc_offset(input, hour, minute) + "\"";
}

std::string json_line(const Call& call, int node, std::uint64_t seq, int calls,
                      const WalkInput& input) {
  std::string line = "{";
  line += "\"time\":" + json_string(without_trailing_blanks(time_text(call.start_time)));
  line +=
      ",\"user\":" + json_string(without_trailing_blanks(caller_text(name_in_row(call.user_name))));
  line += ",\"place\":" + json_string(without_trailing_blanks(caller_text(call.place)));
  line += ",\"speed\":" + json_speed(call.speed_cell, call.other_speed);
  line += ",\"minutes\":" + json_number(call.minutes);
  line += ",\"messages\":" + json_number(call.messages);
  line += ",\"downloads\":" + json_number(call.downloads);
  line += std::string(",\"new_user\":") + (call.mark == kNewUserMark ? "true" : "false");
  line += std::string(",\"comment\":") + (call.comment_flag == "C" ? "true" : "false");
  line += std::string(",\"paged\":") + (call.paged_flag == "P" ? "true" : "false");
  line += ",\"end\":" + json_end(call.end_flag);
  line += ",\"node\":" + std::to_string(node);
  line += ",\"date\":\"" + iso_day(input) + "\"";
  line += ",\"start\":" + json_start(call.start_time, input);
  line += ",\"seq\":" + std::to_string(seq);
  if (input.collapse) line += ",\"calls\":" + std::to_string(calls);
  return line + "}";
}

// ---------------------------------------------------------------- the frame

std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

std::string chars(int n, char c) {
  return std::string(static_cast<std::size_t>(n), c);
}

std::vector<std::string> header_block(const std::string& message_line) {
  const std::string top_border = "@17@\xDA" + chars(77, '\xC4') + "@10@\xBF@17@";
  const std::string title_row = "@17@\xB3@10@ @1A@@DATE@@1D@" + blanks(11) + "@1E@ @10@" +
                                blanks(2) + "@1E@Wc4.x LAST TALLYSCROLL V 2.0@10@" + blanks(6) +
                                "@1C@" + blanks(4) + "@10@ @1C@" + blanks(2) + "@1C@" + blanks(12) +
                                "@10@ \xB3@17@";
  const std::string separator_row = "@17@\xB3@10@" + chars(77, '\xC4') + "\xB3@17@";
  const std::string headings_row = "@17@\xB3@19@ Time @1E@User Name" + blanks(3) + "@1A@" +
                                   blanks(13) + "Calling from" + blanks(2) + "@10@ @1D@" +
                                   blanks(10) + "BPS" + blanks(3) + "@1F@MIN MSG DNL" + blanks(4) +
                                   "@10@\xB3@17@";
  const std::string bottom_border = "@17@\xC0@10@" + chars(77, '\xC4') + "\xD9@0C@";
  return {"@CLS@@NOPAUSE@@0E@" + message_line,
          top_border,
          title_row,
          separator_row,
          headings_row,
          bottom_border,
          " "};
}

std::vector<std::string> footer_block() {
  const std::string top_border = "@17@\xDA" + chars(77, '\xC4') + "@10@\xBF@17@";
  const std::string legend_row =
      "@17@\xB3@1A@" + blanks(4) +
      "@10@ @1E@N@13@=NEWUSER@1B@ @1E@C@13@=COMMENT@1B@ @1E@P@13@=PAGED@1B@ @1E@X@13@=DROP "
      "CARRIER@1B@ @1E@E@13@=EXCCEDED TIME@1E@ N@13@=NORMAL @1A@" +
      blanks(4) + "@10@\xB3@17@";
  const std::string bottom_border = "@17@\xC0@10@" + chars(77, '\xC4') + "\xD9@0C@";
  return {" ", top_border, legend_row, bottom_border, " ", "@0E@@PAUSE@@07@"};
}

// ---------------------------------------------------------------- the listing

// The node of a log: the number after the last dot of its file name, or its
// place among the logs given.
int node_of(const std::string& name, std::size_t place) {
  std::string file = name.substr(name.rfind('/') + 1);
  std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) return static_cast<int>(place);
  std::string digits = file.substr(dot + 1);
  if (digits.empty()) return static_cast<int>(place);
  long long value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return static_cast<int>(place);
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return static_cast<int>(place);
  }
  return static_cast<int>(value);
}

// A name as the row shows it, without the blanks that fill its columns: how
// --hide compares names.
std::string shown_name(const std::string& name) {
  return without_trailing_blanks(caller_text(name_in_row(name)));
}

// Whether a shell pattern matches the whole of `text`, tried the plain way:
// a "*" takes every count of bytes in turn.
bool pattern_matches(const std::string& pattern, std::size_t p, const std::string& text,
                     std::size_t t) {
  if (p == pattern.size()) return t == text.size();
  if (pattern[p] == '*') {
    for (std::size_t taken = t; taken <= text.size(); ++taken) {
      if (pattern_matches(pattern, p + 1, text, taken)) return true;
    }
    return false;
  }
  if (t == text.size()) return false;
  if (pattern[p] == '?') return pattern_matches(pattern, p + 1, text, t + 1);
  if (pattern[p] == '[') {
    // The set runs to the first "]" after its first byte (and after a
    // leading "!" or "^"); without one the "[" is itself.
    std::size_t first = p + 1;
    bool negated = false;
    if (first < pattern.size() && (pattern[first] == '!' || pattern[first] == '^')) {
      negated = true;
      ++first;
    }
    const std::size_t close = pattern.find(']', first + 1);
    if (first < pattern.size() && close != std::string::npos) {
      bool in = false;
      const unsigned char c = static_cast<unsigned char>(text[t]);
      for (std::size_t i = first; i < close; ++i) {
        const unsigned char low = static_cast<unsigned char>(pattern[i]);
        if (i + 2 < close && pattern[i + 1] == '-') {
          if (c >= low && c <= static_cast<unsigned char>(pattern[i + 2])) in = true;
          i += 2;
        } else if (c == low) {
          in = true;
        }
      }
      return in != negated && pattern_matches(pattern, close + 1, text, t + 1);
    }
  }
  return pattern[p] == text[t] && pattern_matches(pattern, p + 1, text, t + 1);
}

// Whether --hide PATTERN leaves out a call of `user_name`: a name without
// *, ? or [ as --hide always compared names, else the pattern, in capitals,
// against the name as the row shows it.
bool hides(const std::string& pattern, const std::string& user_name) {
  if (pattern.find_first_of("*?[") == std::string::npos) {
    return shown_name(pattern) == shown_name(user_name);
  }
  return pattern_matches(caller_text(pattern), 0, shown_name(user_name), 0);
}

struct ListedCall {
  Call call;
  int node;
  std::uint64_t seq;  // the call's place among its log's calls of the day
  int calls = 1;      // the calls folded into its row
  float end = 0;      // its last call's start minute and minutes
  bool closed = false;
};

// --collapse MINUTES over the listed calls, in their order: a call folds into
// the last row of its caller when that row is not closed and the call starts
// at most MINUTES after the row's end. Each call first closes every row when
// it starts earlier than the call before it, and otherwise every row whose
// end lies more than MINUTES before its start.
std::vector<ListedCall> folded(const std::vector<ListedCall>& listed, int minutes) {
  std::vector<ListedCall> rows;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const ListedCall& next = listed[i];
    const float start = next.call.start_minute;
    const bool back_in_time = i > 0 && start < listed[i - 1].call.start_minute;
    for (ListedCall& row : rows) {
      if (back_in_time || start > row.end + static_cast<float>(minutes)) row.closed = true;
    }
    ListedCall* last_of_caller = nullptr;
    for (ListedCall& row : rows) {
      if (shown_name(row.call.user_name) == shown_name(next.call.user_name)) {
        last_of_caller = &row;
      }
    }
    if (last_of_caller != nullptr && !last_of_caller->closed) {
      Call& call = last_of_caller->call;
      call.minutes = call.minutes + next.call.minutes;
      call.messages = call.messages + next.call.messages;
      call.downloads = call.downloads + next.call.downloads;
      if (next.call.comment_flag == "C") call.comment_flag = "C";
      if (next.call.paged_flag == "P") call.paged_flag = "P";
      call.end_flag = next.call.end_flag;
      if (next.call.mark == kNewUserMark) call.mark = kNewUserMark;
      last_of_caller->end = start + next.call.minutes;
      ++last_of_caller->calls;
      continue;
    }
    ListedCall row = next;
    row.end = start + next.call.minutes;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

std::string run_date_of(const WalkInput& input) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", input.month, input.day, input.year % 100);
  return text;
}

WalkLines reference_lines(const WalkInput& input) {
  const std::string run_date = run_date_of(input);

  // Each log's calls, then merged by start minute: the log whose next call
  // starts first gives it, the log given first on equal times.
  std::vector<std::vector<Call>> calls;
  std::vector<int> nodes;
  for (std::size_t i = 0; i < input.logs.size(); ++i) {
    calls.push_back(calls_of(input.logs[i].bytes, run_date));
    nodes.push_back(input.named_logs ? node_of(input.logs[i].name, i + 1) : 1);
  }
  std::vector<ListedCall> listed;
  std::vector<std::size_t> next(calls.size(), 0);
  for (;;) {
    std::size_t pick = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (next[i] == calls[i].size()) continue;
      if (pick == calls.size() ||
          calls[i][next[i]].start_minute < calls[pick][next[pick]].start_minute) {
        pick = i;
      }
    }
    if (pick == calls.size()) break;
    const Call& call = calls[pick][next[pick]];
    const std::uint64_t seq = next[pick] + 1;  // counted from 1, nameless calls too
    ++next[pick];
    if (call.user_name == kNoUserName) continue;
    bool is_hidden = false;
    for (const std::string& pattern : input.hidden) {
      if (hides(pattern, call.user_name)) is_hidden = true;
    }
    if (!is_hidden) listed.push_back({call, nodes[pick], seq});
  }
  if (input.collapse) listed = folded(listed, *input.collapse);
  if (input.last && listed.size() > *input.last) {
    listed.erase(listed.begin(), listed.end() - static_cast<std::ptrdiff_t>(*input.last));
  }

  WalkLines lines;
  for (const ListedCall& one : listed) {
    lines.rows.push_back(caller_row(one.call, one.node, input));
    if (input.json) {
      lines.json.push_back(json_line(one.call, one.node, one.seq, one.calls, input));
    }
  }
  return lines;
}

WalkOutput reference_walk(const WalkInput& input) {
  const WalkLines listed = reference_lines(input);
  std::vector<std::string> lines = header_block(input.message_line);
  for (const std::string& row : listed.rows) lines.push_back(row);
  for (const std::string& line : footer_block()) lines.push_back(line);

  WalkOutput out;
  for (const std::string& line : lines) out.callers += line + "\r\n";
  for (const std::string& line : listed.json) out.json += line + "\n";
  return out;
}

}  // namespace tsc::generator::reference
