#include "generator/caller_row.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "shared/ascii_case.h"

namespace tsc::generator {
namespace {

constexpr std::size_t kNameColumns = 26;
constexpr std::string_view kLocalAsFast = "@0D@14400 ";
constexpr std::string_view kSpeedColour = "@0D@";
constexpr std::size_t kSpeedColumns = 6;

bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// Name and place are typed by callers, and the board acts on every @-code of
// the display file for each later caller: an "@" or a control byte becomes a
// blank, so no caller can slip a colour or a command into the screen.
char shown_caller_byte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u == '@' || is_control(u)) return ' ';
  return upper_ascii(c);
}

// The time is the board's own text, but it stands in a line of the log, and a
// row must stay one line: control bytes (and "@") become blanks there too.
char shown_time_byte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u == '@' || is_control(u) ? ' ' : c;
}

std::string_view without_blank_end(std::string_view text) {
  std::size_t size = text.size();
  while (size > 0 && shown_time_byte(text[size - 1]) == ' ') --size;
  return text.substr(0, size);
}

std::string_view place_cut(const CallRecord& call) {
  return std::string_view(call.place).substr(0, kPlaceColumns);
}

// What each byte becomes in a row: a table of the 256, made once.
struct ShownBytes {
  char as[256];
};

ShownBytes table_of(char (*shown)(char)) {
  ShownBytes t{};
  for (int b = 0; b < 256; ++b) t.as[b] = shown(static_cast<char>(b));
  return t;
}

// Made once, as the program starts.
const ShownBytes kCallerBytes = table_of(shown_caller_byte);
const ShownBytes kTimeBytes = table_of(shown_time_byte);

// Puts `text` at `to`, each byte as `table` shows it; returns where it ends.
char* put_shown(char* to, std::string_view text, const ShownBytes& table) {
  for (char c : text) *to++ = table.as[static_cast<unsigned char>(c)];
  return to;
}

char* put(char* to, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

// Fills a name's or a place's columns with blanks, and a few more that the
// row writes over next; returns `to`.
constexpr std::size_t kBlankColumns = 32;
static_assert(kBlankColumns >= kPlaceColumns && kBlankColumns >= kNameColumns);

char* put_blank_columns(char* to) {
  std::memset(to, ' ', kBlankColumns);
  return to;
}

// The node mark: "#" and the node right-aligned in four columns ("  #2",
// " #12"), or ">999" for a node they cannot hold, then a blank, so that the
// mark never touches the speed after it.
constexpr std::string_view kNodeMarkColour = "@0B@";

char* put_node_mark(char* to, int node) {
  constexpr std::size_t kColumns = kNodeMarkColumns - 1;
  char mark[16];
  std::snprintf(mark, sizeof mark, "#%d", node);
  std::string_view text = mark;
  if (node < 0 || text.size() > kColumns) text = ">999";
  std::memset(to, ' ', kColumns - text.size());
  to = put(to + kColumns - text.size(), text);
  *to++ = ' ';
  return to;
}

std::string shown_text(std::string_view text, const ShownBytes& table) {
  std::string out(text.size(), ' ');
  put_shown(out.data(), text, table);
  return out;
}

// A count as the row shows it, written at `to`; returns its length (at most
// kLongestCount).
constexpr std::size_t kLongestCount = 64;

// Whole numbers up to this are written digit by digit; larger ones, and
// fractions and negative numbers, by the general conversion.
constexpr float kLargestPlainCount = 1e7f;

std::size_t put_count(char* to, float value) {
  // Most counts of a call are below 100.
  if (value >= 0 && value < 100) {
    const unsigned whole = static_cast<unsigned>(value);
    if (static_cast<float>(whole) == value) {
      to[0] = whole < 10 ? ' ' : static_cast<char>('0' + whole / 10);
      to[1] = static_cast<char>('0' + whole % 10);
      return 2;
    }
  }
  char* at = to;
  if (value < 10) *at++ = ' ';
  if (value >= 0 && value < kLargestPlainCount) {
    unsigned whole = static_cast<unsigned>(value);
    if (static_cast<float>(whole) == value) {
      char digits[16];
      char* first = digits + sizeof digits;
      do {
        *--first = static_cast<char>('0' + whole % 10);
        whole /= 10;
      } while (whole != 0);
      at = put(at,
               std::string_view(first, static_cast<std::size_t>(digits + sizeof digits - first)));
      return static_cast<std::size_t>(at - to);
    }
  }
  if (std::signbit(value) && value != 0) *at++ = '-';
  float magnitude = std::fabs(value);
  char digits[48];
  std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed);
  const char* first = digits;
  // No leading zero: half a minute is ".5".
  if (r.ptr - digits > 1 && digits[0] == '0' && digits[1] == '.') ++first;
  at = put(at, std::string_view(first, static_cast<std::size_t>(r.ptr - first)));
  return static_cast<std::size_t>(at - to);
}

}  // namespace

std::string_view user_name_cut(std::string_view user_name) {
  return user_name.substr(0, kNameColumns);
}

std::string shown_user_name(std::string_view user_name) {
  return shown_text(without_blank_end(user_name_cut(user_name)), kCallerBytes);
}

bool same_shown_name(std::string_view a, std::string_view b) {
  a = without_blank_end(user_name_cut(a));
  b = without_blank_end(user_name_cut(b));
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (kCallerBytes.as[static_cast<unsigned char>(a[i])] !=
        kCallerBytes.as[static_cast<unsigned char>(b[i])]) {
      return false;
    }
  }
  return true;
}

std::string shown_start_time(std::string_view start_time) {
  return shown_text(without_blank_end(start_time), kTimeBytes);
}

std::string shown_caller_text(std::string_view text) {
  return shown_text(text, kCallerBytes);
}

void append_speed_cell(std::string& out, std::string_view digits) {
  out += kSpeedColour;
  char thousands[16];
  if (digits.size() > kSpeedColumns - 1) {
    // Six digits do not fit the speed's five columns: thousands, cut, and a
    // K (115200 is 115K).
    unsigned long value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    const int size = std::snprintf(thousands, sizeof thousands, "%luK", value / 1000);
    digits = std::string_view(thousands, static_cast<std::size_t>(size));
  }
  out.append(kSpeedColumns - 1 - digits.size(), ' ');
  out += digits;
  out.push_back(' ');
}

void append_count_text(std::string& out, float value) {
  char text[kLongestCount];
  out.append(text, put_count(text, value));
}

// The speed cell the row shows: the board's own, 14400 for a local logon in
// local mode, and for a speed outside the board's table the label or, with
// --all-speeds, the speed itself (made in `scratch`).
std::string_view speed_cell_of(const CallRecord& call, const RowSettings& settings,
                               std::string& scratch) {
  const std::string_view cell = call.speed_cell;
  if (cell == kLocalSpeed && settings.local_mode == "ON") return kLocalAsFast;
  if (cell != kNoSpeed || call.logged_speed.empty()) return cell;
  if (!settings.speed_label.empty()) {
    scratch.assign(kSpeedColour);
    scratch.append(kSpeedColumns - 1 - std::min(settings.speed_label.size(), kSpeedColumns - 1),
                   ' ');
    scratch.append(settings.speed_label, 0, kSpeedColumns - 1);
    scratch.push_back(' ');
    return scratch;
  }
  if (!settings.every_speed) return cell;
  scratch.clear();
  append_speed_cell(scratch, call.logged_speed);
  return scratch;
}

std::string_view put_caller_row(const CallRecord& call, const RowSettings& settings, int node,
                                std::string& room, ShownTexts* shown) {
  std::string speed_scratch;
  const std::string_view speed = speed_cell_of(call, settings, speed_scratch);
  // A longer name is cut, so the columns after it stay in place.
  const std::string_view name = user_name_cut(call.user_name);
  const std::string_view full_place = place_cut(call);
  // The node mark takes the place column's last columns.
  const std::size_t place_columns =
      settings.node_mark ? kPlaceColumns - kNodeMarkColumns : kPlaceColumns;
  const std::string_view place = full_place.substr(0, place_columns);

  // The row is put together in place, in room for its longest counts and for
  // whole vectors written and read past its end.
  constexpr std::string_view kTimeColour = "@09@", kAfterTime = "@0E@", kPlaceColour = "@0A@",
                             kCountColour = "@0F@", kFlagColour = "@0E@";
  const std::size_t longest = kTimeColour.size() + call.start_time.size() + kAfterTime.size() +
                              call.mark.size() + kNameColumns + kPlaceColour.size() +
                              kPlaceColumns + kNodeMarkColour.size() + kSpeedColour.size() +
                              speed.size() + 2 * kCountColour.size() + 3 * kLongestCount + 4 +
                              kFlagColour.size() + 3 + kRowSlack;
  // Past the row and its slack, room for the whole place as the JSON line
  // gives it when the node mark cuts it in the row.
  const std::size_t aside = longest;
  if (room.size() < aside + kBlankColumns + kRowSlack)
    room.resize(aside + kBlankColumns + kRowSlack);
  char* const row = room.data();
  char* at = row;
  at = put(at, kTimeColour);
  const char* time = at;
  at = put_shown(at, call.start_time, kTimeBytes);
  at = put(at, kAfterTime);
  at = put(at, call.mark);
  // Each text over the blanks of its columns.
  const char* name_at = put_blank_columns(at);
  at = put_shown(at, name, kCallerBytes);
  at += kNameColumns - name.size();
  at = put(at, kPlaceColour);
  const char* place_at = put_blank_columns(at);
  at = put_shown(at, place, kCallerBytes);
  at += place_columns - place.size();
  if (settings.node_mark) {
    at = put(at, kNodeMarkColour);
    at = put_node_mark(at, node);
  }
  at = put(at, kSpeedColour);
  at = put(at, speed);
  at = put(at, kCountColour);
  at += put_count(at, call.counts.minutes);
  at = put(at, "  ");
  at = put(at, kCountColour);
  at += put_count(at, call.counts.messages);
  at = put(at, "  ");
  at += put_count(at, call.counts.downloads);
  at = put(at, kFlagColour);
  *at++ = call.letters.comment_flag;
  *at++ = call.letters.paged_flag;
  *at++ = call.letters.end_flag;
  if (shown != nullptr) {
    shown->time = std::string_view(time, without_blank_end(call.start_time).size());
    shown->name = std::string_view(name_at, without_blank_end(name).size());
    if (settings.node_mark) {
      place_at = put_blank_columns(row + aside);
      put_shown(row + aside, full_place, kCallerBytes);
    }
    shown->place = std::string_view(place_at, without_blank_end(full_place).size());
  }
  return std::string_view(row, static_cast<std::size_t>(at - row));
}

bool build_caller_row(const CallRecord& call, const RowSettings& settings, std::string& row,
                      int node) {
  if (call.user_name == kNoUserName) return false;
  std::string room;
  row.assign(put_caller_row(call, settings, node, room));
  return true;
}

}  // namespace tsc::generator
