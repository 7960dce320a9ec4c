#include "generator/run_date.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "shared/ascii_case.h"

namespace tsc::generator {
namespace {

void append_two_digits(std::string& out, int value) {
  value %= 100;
  // The remainder keeps the sign of the value: -4 becomes 96, so both digits stay in range.
  if (value < 0) value += 100;
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

int two_digits_at(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

std::tm local_time_of(const CalendarDate& date, int minute) {
  std::tm t{};
  t.tm_mday = date.day;
  t.tm_mon = date.month - 1;
  t.tm_year = date.year - 1900;
  t.tm_hour = minute / 60;
  t.tm_min = minute % 60;
  t.tm_isdst = -1;  // whatever the time zone's rules say for that moment
  return t;
}

// An offset from UTC as ISO 8601 writes it, "+01:00", into `out` (room for
// seven bytes with its NUL).
void put_offset(char* out, long seconds) {
  const char sign = seconds < 0 ? '-' : '+';
  const long minutes = std::labs(seconds) / 60 % (100 * 60);
  std::snprintf(out, 7, "%c%02ld:%02ld", sign, minutes / 60, minutes % 60);
}

// The offsets this thread has found already, for the next DayOffsets of the
// same day in the same time zone: a large log is listed in pieces, each with
// a DayOffsets of its own, and mktime holds a lock of the C library's, so
// that threads asking it of every minute for every piece wait on one another.
struct OffsetsFound {
  CalendarDate date{0, 0, 0};
  std::string zone;  // TZ as it was
  char offsets[24 * 60][7];
  bool known[24 * 60] = {};

  // Whether they are for `date` in the time zone of now; forgotten if not.
  bool hold(const CalendarDate& day) {
    const char* tz = std::getenv("TZ");
    const std::string now = tz != nullptr ? std::string("=") + tz : std::string();
    if (day.day == date.day && day.month == date.month && day.year == date.year && now == zone) {
      return true;
    }
    date = day;
    zone = now;
    std::fill(std::begin(known), std::end(known), false);
    return false;
  }
};
thread_local OffsetsFound t_found;

}  // namespace

CalendarDate local_system_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts months from 0 and years from 1900: March 1996 arrives as 2 and 96.
  return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

CalendarDate day_before(const CalendarDate& date) {
  // At noon, clear of any change of the clocks.
  std::tm t = local_time_of(date, 12 * 60);
  t.tm_mday -= 1;
  std::mktime(&t);
  return {t.tm_mday, t.tm_mon + 1, t.tm_year + 1900};
}

std::string run_date_text(const CalendarDate& date) {
  std::string text;
  append_two_digits(text, date.month);
  text.push_back('/');
  append_two_digits(text, date.day);
  text.push_back('/');
  append_two_digits(text, date.year);
  return text;
}

std::optional<CalendarDate> date_of_text(std::string_view text) {
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
  for (std::size_t at : {0, 1, 3, 4, 6, 7}) {
    if (!is_digit(text[at])) return std::nullopt;
  }
  const int month = two_digits_at(text, 0), day = two_digits_at(text, 3);
  const int two_digit_year = two_digits_at(text, 6);
  const int year = two_digit_year >= 80 ? 1900 + two_digit_year : 2000 + two_digit_year;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(month, year)) return std::nullopt;
  return CalendarDate{day, month, year};
}

std::string iso_date(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string iso_local_time(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  char text[64];
  const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  put_offset(text + size, local.tm_gmtoff);
  return text;
}

DayOffsets::DayOffsets(const CalendarDate& date) : date_(date) {}

std::string_view DayOffsets::at(int minute) {
  if (minute < 0 || minute >= kMinutes) minute = 0;
  char* offset = offsets_[minute];
  if (!known_[minute]) {
    t_found.hold(date_);
    if (!t_found.known[minute]) {
      std::tm t = local_time_of(date_, minute);
      put_offset(t_found.offsets[minute],
                 std::mktime(&t) == static_cast<std::time_t>(-1) ? 0 : t.tm_gmtoff);
      t_found.known[minute] = true;
    }
    std::memcpy(offset, t_found.offsets[minute], sizeof offsets_[minute]);
    known_[minute] = true;
  }
  return std::string_view(offset, 6);
}

}  // namespace tsc::generator
