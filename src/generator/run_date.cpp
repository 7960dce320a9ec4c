/*
 * Reads the local date from the system clock and formats dates as eight characters.
 */
#include "generator/run_date.h"

#include <ctime>

namespace tsc::generator {
namespace {

void append_two_digits(std::string& out, int value) {
  value %= 100;
  // The remainder keeps the sign of the value: -4 becomes 96, so both digits stay in range.
  if (value < 0) value += 100;
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

CalendarDate local_system_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts months from 0 and years from 1900: March 1996 arrives as 2 and 96.
  return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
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

}  // namespace tsc::generator
