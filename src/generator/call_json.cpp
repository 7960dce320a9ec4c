#include "generator/call_json.h"

#include <charconv>
#include <cmath>

#include "generator/caller_row.h"
#include "shared/cp437.h"

namespace tsc::generator {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Up to this, a figure's shortest form is its plain digits; from 100000 on
// the exponent form can be shorter ("1e+05"), as the general conversion gives.
constexpr float kLargestPlainNumber = 99999;

void append_number(std::string& out, float value) {
  char digits[64];
  std::to_chars_result r;
  // (-0 is written "-0" by the general conversion, and stays so.)
  if (!std::signbit(value) && value <= kLargestPlainNumber && value == std::floor(value)) {
    r = std::to_chars(digits, digits + sizeof digits, static_cast<int>(value));
  } else {
    r = std::to_chars(digits, digits + sizeof digits, value);
  }
  out.append(digits, static_cast<std::size_t>(r.ptr - digits));
}

void append_speed(std::string& out, const CallRecord& call) {
  if (call.speed_cell == kLocalSpeed) {
    out += "\"local\"";
    return;
  }
  std::string_view digits = call.logged_speed;
  if (digits.empty()) {
    out += "null";
    return;
  }
  // A number has no leading zeros: a logged 09600 is 9600.
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  out += digits;
}

std::string_view end_text(char end_flag) {
  if (end_flag == 'X') return "carrier";
  if (end_flag == 'E') return "time limit";
  return "normal";
}

void append_flag(std::string& out, std::string_view field, bool value) {
  out += field;
  out += value ? "true" : "false";
}

// One byte of text in a JSON string.
void append_json_byte(std::string& out, char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c == '"' || c == '\\') {
    out.push_back('\\');
    out.push_back(ch);
  } else if (c < 0x20 || c == 0x7F) {
    out += "\\u00";
    out.push_back(kHexDigits[c >> 4]);
    out.push_back(kHexDigits[c & 15]);
  } else if (c < 0x80) {
    out.push_back(ch);
  } else {
    append_cp437_utf8(out, c);
  }
}

// A text as the row shows it, as a JSON string.
void append_shown_string(std::string& out, std::string_view text, char (*shown)(char)) {
  out.push_back('"');
  for (char c : without_blank_end(text)) append_json_byte(out, shown(c));
  out.push_back('"');
}

}  // namespace

void append_json_string(std::string& out, std::string_view cp437_text) {
  out.push_back('"');
  for (char c : cp437_text) append_json_byte(out, c);
  out.push_back('"');
}

void append_call_json(std::string& out, const CallRecord& call, int node) {
  out += "{\"time\":";
  append_shown_string(out, call.start_time, shown_time_byte);
  out += ",\"user\":";
  append_shown_string(out, user_name_cut(call.user_name), shown_caller_byte);
  out += ",\"place\":";
  append_shown_string(out, place_cut(call), shown_caller_byte);
  out += ",\"speed\":";
  append_speed(out, call);
  out += ",\"minutes\":";
  append_number(out, call.minutes);
  out += ",\"messages\":";
  append_number(out, call.messages);
  out += ",\"downloads\":";
  append_number(out, call.downloads);
  append_flag(out, ",\"new_user\":", call.mark == kNewUserMark);
  append_flag(out, ",\"comment\":", call.comment_flag == 'C');
  append_flag(out, ",\"paged\":", call.paged_flag == 'P');
  out += ",\"end\":\"";
  out += end_text(call.end_flag);
  out += "\",\"node\":";
  char digits[16];
  std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, node);
  out.append(digits, static_cast<std::size_t>(r.ptr - digits));
  out.push_back('}');
}

std::string call_json(const CallRecord& call, int node) {
  std::string out;
  append_call_json(out, call, node);
  return out;
}

}  // namespace tsc::generator
