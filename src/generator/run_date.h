#pragma once
// The day whose calls a run lists, in the forms the run needs: as the board
// writes dates in its activity log (MM/DD/YY), as --day names it (MM/DD/YY
// or "yesterday"), and as the JSON lines give it (ISO 8601, each minute of
// the day with the local time zone's offset from UTC).

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tsc::generator {

struct CalendarDate {
  int day = 1;
  int month = 1;
  int year = 1980;  // the full year, such as 1996
};

// The local system date at this moment.
CalendarDate local_system_date();

// The local date of the day before `date`.
CalendarDate day_before(const CalendarDate& date);

// Month, "/", day, "/", the last two digits of the year; each as two digits.
std::string run_date_text(const CalendarDate& date);

// A date written MM/DD/YY, of a day that exists: a two-digit year from 80 up
// is of the 1900s, below 80 of the 2000s (the board's log writes no
// century). Nothing for any other text.
std::optional<CalendarDate> date_of_text(std::string_view text);

// The date as ISO 8601 gives it: "1996-03-05".
std::string iso_date(const CalendarDate& date);

// A moment as ISO 8601 local time with the time zone's offset from UTC:
// "1996-03-05T14:55:02-05:00".
std::string iso_local_time(std::time_t moment);

// The local time zone's offset from UTC at each minute of one day, as ISO
// 8601 writes it ("+01:00", "-05:00"), asked of the C library once for each
// minute that is asked for.
class DayOffsets {
 public:
  explicit DayOffsets(const CalendarDate& date);

  // The offset at `minute` (0 to 1439) of the day.
  std::string_view at(int minute);

 private:
  static constexpr int kMinutes = 24 * 60;
  CalendarDate date_;
  char offsets_[kMinutes][7];  // "+01:00" and its NUL
  bool known_[kMinutes] = {};
};

}  // namespace tsc::generator
