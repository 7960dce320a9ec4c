#include "generator/call_json.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "generator/caller_row.h"
#include "shared/cp437.h"

namespace tsc::generator {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Up to this, a figure's shortest form is its plain digits; from 100000 on
// the exponent form can be shorter ("1e+05"), as the general conversion gives.
constexpr float kLargestPlainNumber = 99999;

// The longest a figure takes: the general conversion of a float.
constexpr std::size_t kLongestNumber = 32;

// What one byte of text becomes in a JSON string: a quote or backslash
// escaped, a control byte as \u00XX, any other byte as the UTF-8 of its glyph
// (at most three bytes).
struct JsonByte {
  char bytes[7];
  unsigned char size;
};
static_assert(sizeof(JsonByte) == 8);

JsonByte json_byte(unsigned char c) {
  JsonByte out{};
  std::string text;
  if (c == '"' || c == '\\') {
    text = {'\\', static_cast<char>(c)};
  } else if (c < 0x20 || c == 0x7F) {
    text = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 15]};
  } else if (c < 0x80) {
    text = {static_cast<char>(c)};
  } else {
    append_cp437_utf8(text, c);
  }
  std::memcpy(out.bytes, text.data(), text.size());
  out.size = static_cast<unsigned char>(text.size());
  return out;
}

// Each byte of text as the row shows it (`shown`), then as a JSON string has
// it: a table of the 256, made once for each way of showing.
struct JsonBytes {
  JsonByte as[256];
};

JsonBytes table_of(char (*shown)(char)) {
  JsonBytes t{};
  for (int b = 0; b < 256; ++b) {
    t.as[b] = json_byte(static_cast<unsigned char>(shown(static_cast<char>(b))));
  }
  return t;
}

char as_it_stands(char c) {
  return c;
}

const JsonBytes& plain_bytes() {
  static const JsonBytes table = table_of(as_it_stands);
  return table;
}

const JsonBytes& caller_bytes() {
  static const JsonBytes table = table_of(shown_caller_byte);
  return table;
}

const JsonBytes& time_bytes() {
  static const JsonBytes table = table_of(shown_time_byte);
  return table;
}

// The longest a text of `size` bytes becomes, with its quotes, and the
// room a string's last byte may write past it.
constexpr std::size_t longest_string(std::size_t size) {
  return 2 + 6 * size + sizeof(JsonByte);
}

char* put(char* to, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

// `text` as a JSON string at `to`; returns where it ends.
char* put_string(char* to, std::string_view text, const JsonBytes& table) {
  *to++ = '"';
  for (char c : text) {
    // All eight bytes at once; the size after them is written over next.
    const JsonByte& b = table.as[static_cast<unsigned char>(c)];
    std::memcpy(to, &b, sizeof b);
    to += b.size;
  }
  *to++ = '"';
  return to;
}

char* put_number(char* to, float value) {
  // Most figures of a call are below 100.
  if (value >= 0 && value < 100) {
    const int whole = static_cast<int>(value);
    if (static_cast<float>(whole) == value && !std::signbit(value)) {
      if (whole >= 10) *to++ = static_cast<char>('0' + whole / 10);
      *to++ = static_cast<char>('0' + whole % 10);
      return to;
    }
  }
  std::to_chars_result r;
  // (-0 is written "-0" by the general conversion, and stays so.)
  if (!std::signbit(value) && value <= kLargestPlainNumber && value == std::floor(value)) {
    r = std::to_chars(to, to + kLongestNumber, static_cast<int>(value));
  } else {
    r = std::to_chars(to, to + kLongestNumber, value);
  }
  return r.ptr;
}

char* put_speed(char* to, const CallRecord& call) {
  if (call.speed_cell == kLocalSpeed) return put(to, "\"local\"");
  std::string_view digits = call.logged_speed;
  if (digits.empty()) return put(to, "null");
  // A number has no leading zeros: a logged 09600 is 9600.
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  return put(to, digits.substr(0, kLongestNumber));
}

std::string_view end_text(char end_flag) {
  if (end_flag == 'X') return "\"carrier\"";
  if (end_flag == 'E') return "\"time limit\"";
  return "\"normal\"";
}

std::string_view flag_text(bool value) {
  return value ? "true" : "false";
}

}  // namespace

void append_json_string(std::string& out, std::string_view cp437_text) {
  const std::size_t at = out.size();
  out.resize(at + longest_string(cp437_text.size()));
  const char* end = put_string(out.data() + at, cp437_text, plain_bytes());
  out.resize(static_cast<std::size_t>(end - out.data()));
}

// The fixed texts, the three strings at their longest, the speed and four
// figures fit the room a line is given.
static_assert(200 + longest_string(5) + longest_string(26) + longest_string(kPlaceColumns) +
                  5 * kLongestNumber <=
              kLongestCallJson);

char* put_call_json(char* to, const CallRecord& call, int node) {
  to = put(to, "{\"time\":");
  to = put_string(to, without_blank_end(call.start_time), time_bytes());
  to = put(to, ",\"user\":");
  to = put_string(to, without_blank_end(user_name_cut(call.user_name)), caller_bytes());
  to = put(to, ",\"place\":");
  to = put_string(to, without_blank_end(place_cut(call)), caller_bytes());
  to = put(to, ",\"speed\":");
  to = put_speed(to, call);
  to = put(to, ",\"minutes\":");
  to = put_number(to, call.minutes);
  to = put(to, ",\"messages\":");
  to = put_number(to, call.messages);
  to = put(to, ",\"downloads\":");
  to = put_number(to, call.downloads);
  to = put(to, ",\"new_user\":");
  to = put(to, flag_text(call.mark == kNewUserMark));
  to = put(to, ",\"comment\":");
  to = put(to, flag_text(call.comment_flag == 'C'));
  to = put(to, ",\"paged\":");
  to = put(to, flag_text(call.paged_flag == 'P'));
  to = put(to, ",\"end\":");
  to = put(to, end_text(call.end_flag));
  to = put(to, ",\"node\":");
  to = std::to_chars(to, to + kLongestNumber, node).ptr;
  *to++ = '}';
  return to;
}

void append_call_json(std::string& out, const CallRecord& call, int node) {
  char line[kLongestCallJson];
  out.append(line, static_cast<std::size_t>(put_call_json(line, call, node) - line));
}

std::string call_json(const CallRecord& call, int node) {
  std::string out;
  append_call_json(out, call, node);
  return out;
}

}  // namespace tsc::generator
