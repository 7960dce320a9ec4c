#pragma once
// The run date: the day whose calls the display file lists, written the way
// the board writes dates in its activity log (MM/DD/YY).

#include <string>

namespace tsc::generator {

struct CalendarDate {
  int day = 1;
  int month = 1;
  int year = 1980;  // the full year, such as 1996
};

// The local system date at this moment.
CalendarDate local_system_date();

// Month, "/", day, "/", the last two digits of the year; each as two digits.
std::string run_date_text(const CalendarDate& date);

}  // namespace tsc::generator
