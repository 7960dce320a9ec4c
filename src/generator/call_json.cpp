#include "generator/call_json.h"

#include <algorithm>
#include <charconv>

#include "generator/caller_row.h"
#include "shared/cp437.h"

namespace tsc::generator {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_number(std::string& out, float value) {
  char digits[64];
  std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<std::size_t>(r.ptr - digits));
}

void append_speed(std::string& out, std::string_view cell) {
  if (cell == kLocalSpeed) {
    out += "\"local\"";
    return;
  }
  // A found speed is its colour code and its digits between blanks: "@0D@ 1200 ".
  constexpr std::string_view kSpeedColour = "@0D@";
  std::string_view digits = cell.substr(0, kSpeedColour.size()) == kSpeedColour
                                ? cell.substr(kSpeedColour.size())
                                : std::string_view();
  digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
  digits = digits.substr(0, digits.find(' '));
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    out += "null";
    return;
  }
  out += digits;
}

std::string_view end_text(char end_flag) {
  if (end_flag == 'X') return "carrier";
  if (end_flag == 'E') return "time limit";
  return "normal";
}

void append_field(std::string& out, std::string_view name) {
  if (out.size() > 1) out.push_back(',');
  out.push_back('"');
  out += name;
  out += "\":";
}

void append_flag(std::string& out, std::string_view name, bool value) {
  append_field(out, name);
  out += value ? "true" : "false";
}

}  // namespace

void append_json_string(std::string& out, std::string_view cp437_text) {
  out.push_back('"');
  for (char ch : cp437_text) {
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
  out.push_back('"');
}

std::string call_json(const CallRecord& call, int node) {
  std::string out = "{";
  append_field(out, "time");
  append_json_string(out, shown_start_time(call));
  append_field(out, "user");
  append_json_string(out, shown_user_name(call.user_name));
  append_field(out, "place");
  append_json_string(out, shown_place(call));
  append_field(out, "speed");
  append_speed(out, call.speed_cell);
  append_field(out, "minutes");
  append_number(out, call.minutes);
  append_field(out, "messages");
  append_number(out, call.messages);
  append_field(out, "downloads");
  append_number(out, call.downloads);
  append_flag(out, "new_user", call.mark == kNewUserMark);
  append_flag(out, "comment", call.comment_flag == 'C');
  append_flag(out, "paged", call.paged_flag == 'P');
  append_field(out, "end");
  append_json_string(out, end_text(call.end_flag));
  append_field(out, "node");
  out += std::to_string(node);
  out.push_back('}');
  return out;
}

}  // namespace tsc::generator
