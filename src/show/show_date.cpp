/*
 * Writes and checks the board's eight-character date, with the slashes at offsets 2 and 5.
 */
#include "show/show_date.h"

#include <cstdio>

namespace tsc::show {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int two_digits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

std::string board_date(const std::tm& date) {
  char buf[16];
  // tm_mon counts from 0 and tm_year from 1900, so 105 gives 2005 and prints as 05; the remainders
  // keep each part to two digits.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", (date.tm_mon + 1) % 100, date.tm_mday % 100,
                (date.tm_year + 1900) % 100);
  return buf;
}

std::string today_board_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return board_date(local);
}

bool is_board_date(std::string_view text) {
  // The length is tested first, so that every offset used below exists.
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
  for (std::size_t at : {0, 1, 3, 4, 6, 7}) {
    if (!is_digit(text[at])) return false;
  }
  // two_digits() only subtracts '0', so it needs the digit check above.
  int month = two_digits(text, 0);
  int day = two_digits(text, 3);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace tsc::show
