#include "generator/caller_row.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "shared/ascii_case.h"

namespace tsc::generator {
namespace {

constexpr std::size_t kNameColumns = 26;
constexpr std::string_view kLocalAsFast = "@0D@14400 ";

bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// Name and place are typed by callers, and the board acts on every @-code of
// the display file for each later caller: an "@" or a control byte becomes a
// blank, so no caller can slip a colour or a command into the screen.
void append_caller_text(std::string& out, std::string_view text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '@' || is_control(c)) {
      out.push_back(' ');
    } else {
      out.push_back(upper_ascii(ch));
    }
  }
}

// The time is the board's own text, but it stands in a line of the log, and a
// row must stay one line: control bytes (and "@") become blanks there too.
void append_time_text(std::string& out, std::string_view time) {
  for (char ch : time) {
    unsigned char c = static_cast<unsigned char>(ch);
    out.push_back(c == '@' || is_control(c) ? ' ' : ch);
  }
}

std::string without_fill(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::string shown_start_time(const CallRecord& call) {
  std::string out;
  append_time_text(out, call.start_time);
  return without_fill(std::move(out));
}

std::string shown_user_name(std::string_view user_name) {
  std::string out;
  append_caller_text(out, user_name.substr(0, kNameColumns));
  return without_fill(std::move(out));
}

std::string shown_place(const CallRecord& call) {
  std::string out;
  append_caller_text(out, std::string_view(call.place).substr(0, kPlaceColumns));
  return without_fill(std::move(out));
}

void append_count_text(std::string& out, float value) {
  if (value < 10) out.push_back(' ');
  if (std::signbit(value) && value != 0) out.push_back('-');
  float magnitude = std::fabs(value);
  char digits[64];
  std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed);
  const char* first = digits;
  // No leading zero: half a minute is ".5".
  if (r.ptr - digits > 1 && digits[0] == '0' && digits[1] == '.') ++first;
  out.append(first, static_cast<std::size_t>(r.ptr - first));
}

bool build_caller_row(const CallRecord& call, std::string_view local_mode, std::string& row) {
  if (call.user_name == kNoUserName) return false;
  row.clear();
  row += "@09@";
  append_time_text(row, call.start_time);
  row += "@0E@";
  row += call.mark;
  // A longer name is cut, so the columns after it stay in place.
  std::string_view name = std::string_view(call.user_name).substr(0, kNameColumns);
  append_caller_text(row, name);
  row.append(kNameColumns - name.size(), ' ');
  std::string_view place = std::string_view(call.place).substr(0, kPlaceColumns);
  row += "@0A@";
  append_caller_text(row, place);
  row.append(kPlaceColumns - place.size(), ' ');
  row += "@0D@";
  bool local_as_fast = call.speed_cell == kLocalSpeed && local_mode == "ON";
  row += local_as_fast ? kLocalAsFast : std::string_view(call.speed_cell);
  row += "@0F@";
  append_count_text(row, call.minutes);
  row += "  @0F@";
  append_count_text(row, call.messages);
  row += "  ";
  append_count_text(row, call.downloads);
  row += "@0E@";
  row.push_back(call.comment_flag);
  row.push_back(call.paged_flag);
  row.push_back(call.end_flag);
  return true;
}

}  // namespace tsc::generator
