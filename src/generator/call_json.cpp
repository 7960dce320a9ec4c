#include "generator/call_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "generator/caller_row.h"
#include "shared/ascii_case.h"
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

// Each byte as a JSON string has it: a table of the 256, made once, as the
// program starts.
struct JsonBytes {
  JsonByte as[256];
};

JsonBytes json_table() {
  JsonBytes t{};
  for (int b = 0; b < 256; ++b) t.as[b] = json_byte(static_cast<unsigned char>(b));
  return t;
}

const JsonBytes kJsonBytes = json_table();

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

// Each fixed text written as a constant, so that it takes a store or two.
char* put_end(char* to, char end_flag) {
  if (end_flag == 'X') return put(to, "\"carrier\"");
  if (end_flag == 'E') return put(to, "\"time limit\"");
  return put(to, "\"normal\"");
}

char* put_flag(char* to, bool value) {
  return value ? put(to, "true") : put(to, "false");
}

char* put_node(char* to, int node) {
  if (node >= 0 && node < 10) {
    *to++ = static_cast<char>('0' + node);
    return to;
  }
  return std::to_chars(to, to + kLongestNumber, node).ptr;
}

// The minute of the day a start time "HH:MM" names, or -1 when it is not one.
int minute_of_start(std::string_view time) {
  if (time.size() != 5 || time[2] != ':') return -1;
  if (!is_digit(time[0]) || !is_digit(time[1]) || !is_digit(time[3]) || !is_digit(time[4])) {
    return -1;
  }
  const int hour = (time[0] - '0') * 10 + (time[1] - '0');
  const int minute = (time[3] - '0') * 10 + (time[4] - '0');
  if (hour > 23 || minute > 59) return -1;
  return hour * 60 + minute;
}

// The listed date, and the start as local time with its offset: the
// date's part is the same on every line.
char* put_start(char* to, std::string_view time, JsonDay& day) {
  to = put(to, day.date_key());
  const int minute = minute_of_start(time);
  if (minute < 0) return put(to, ",\"start\":null");
  to = put(to, day.start_key());
  to = put(to, time);
  to = put(to, ":00");
  to = put(to, day.offset_at(minute));
  *to++ = '"';
  return to;
}

// A text as its row shows it, as a JSON string. Where every byte stands in
// a JSON string as it is (the usual time, name and place), the text is
// copied whole, 32 bytes at a time: the row's room leaves them readable, and
// the line's room takes what is written past the text. Otherwise it goes
// byte by byte through the table.
char* put_shown(char* to, std::string_view text) {
#if defined(__SSE2__)
  static_assert(kRowSlack >= 32);
  if (text.size() <= 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + 16));
    // A bit for each byte that is written otherwise: from 128 up (its top
    // bit), a quote, a backslash, a control byte.
    auto escaped = [](__m128i v) {
      const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
      const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
      const __m128i control = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(' ')),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
      return static_cast<std::uint32_t>(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(v, quote), _mm_or_si128(backslash, control))));
    };
    std::uint32_t written_otherwise = escaped(low) | escaped(high) << 16;
    if (text.size() < 32) written_otherwise &= (std::uint32_t{1} << text.size()) - 1;
    if (written_otherwise == 0) {
      *to++ = '"';
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), high);
      to += text.size();
      *to++ = '"';
      return to;
    }
  }
#endif
  return put_string(to, text, kJsonBytes);
}

}  // namespace

void append_json_string(std::string& out, std::string_view cp437_text) {
  const std::size_t at = out.size();
  out.resize(at + longest_string(cp437_text.size()));
  const char* end = put_string(out.data() + at, cp437_text, kJsonBytes);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

// The fixed texts (with the date twice), the three strings at their
// longest, the speed and six figures fit the room a line is given.
static_assert(300 + longest_string(5) + longest_string(26) + longest_string(kPlaceColumns) +
                  7 * kLongestNumber <=
              kLongestCallJson);

JsonDay::JsonDay(const CalendarDate& date, bool calls) : offsets_(date), calls_(calls) {
  const std::string iso = iso_date(date);
  date_key_ = ",\"date\":\"" + iso + "\"";
  start_key_ = ",\"start\":\"" + iso + "T";
}

char* put_call_json(char* to, const CallRecord& call, const CallSource& source,
                    const ShownTexts& shown, JsonDay& day) {
  to = put(to, "{\"time\":");
  to = put_shown(to, shown.time);
  to = put(to, ",\"user\":");
  to = put_shown(to, shown.name);
  to = put(to, ",\"place\":");
  to = put_shown(to, shown.place);
  to = put(to, ",\"speed\":");
  to = put_speed(to, call);
  to = put(to, ",\"minutes\":");
  to = put_number(to, call.counts.minutes);
  to = put(to, ",\"messages\":");
  to = put_number(to, call.counts.messages);
  to = put(to, ",\"downloads\":");
  to = put_number(to, call.counts.downloads);
  to = put(to, ",\"new_user\":");
  to = put_flag(to, call.mark == kNewUserMark);
  to = put(to, ",\"comment\":");
  to = put_flag(to, call.letters.comment_flag == 'C');
  to = put(to, ",\"paged\":");
  to = put_flag(to, call.letters.paged_flag == 'P');
  to = put(to, ",\"end\":");
  to = put_end(to, call.letters.end_flag);
  to = put(to, ",\"node\":");
  to = put_node(to, source.node);
  to = put_start(to, call.start_time, day);
  to = put(to, ",\"seq\":");
  to = std::to_chars(to, to + kLongestNumber, source.seq).ptr;
  if (day.calls()) {
    to = put(to, ",\"calls\":");
    to = std::to_chars(to, to + kLongestNumber, source.calls).ptr;
  }
  *to++ = '}';
  return to;
}

std::string call_json(const CallRecord& call, const CallSource& source, JsonDay& day) {
  std::string room;
  ShownTexts shown;
  put_caller_row(call, RowSettings{}, source.node, room, &shown);
  char line[kLongestCallJson];
  return std::string(
      line, static_cast<std::size_t>(put_call_json(line, call, source, shown, day) - line));
}

std::string status_json(const DayTally& tally, const CalendarDate& day, std::time_t run_time) {
  std::string out = "{\"run\":\"" + iso_local_time(run_time) + "\",\"date\":\"" + iso_date(day) +
                    "\",\"calls\":" + std::to_string(tally.calls) + ",\"nodes\":[";
  for (std::size_t i = 0; i < tally.nodes.size(); ++i) {
    if (i > 0) out += ",";
    out += "{\"node\":" + std::to_string(tally.nodes[i].node) +
           ",\"calls\":" + std::to_string(tally.nodes[i].calls) + "}";
  }
  out += "],\"last\":";
  if (tally.any_call) {
    out += "{\"time\":";
    append_json_string(out, shown_start_time(tally.last_time));
    out += ",\"user\":";
    append_json_string(out, shown_user_name(tally.last_user));
    out += ",\"node\":" + std::to_string(tally.last_node) + "}";
  } else {
    out += "null";
  }
  out += ",\"log_bytes\":" + std::to_string(tally.log_bytes) + "}\n";
  return out;
}

}  // namespace tsc::generator
