/*
 * Each line goes out as two writes, text then line end, both carrying the caller's place.
 */
#include "shared/print_line.h"

#include <charconv>
#include <cmath>

namespace tsc {

void print_text_line(OutputFile& out, std::string_view text, SourcePlace where) {
  out.write(text, where);
  out.write("\r\n", where);
}

void print_number_line(OutputFile& out, double value, SourcePlace where) {
  out.write(number_text(value), where);
  out.write("\r\n", where);
}

std::string number_text(double value) {
  std::string s = std::signbit(value) && value != 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  char buf[64];
  std::to_chars_result r;
  // Whole values take the integer path: 100000 prints as " 100000 ", where the double overload
  // would give "1e+05". The bound keeps the cast in range.
  if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
    r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(magnitude));
  } else {
    r = std::to_chars(buf, buf + sizeof buf, magnitude);
  }
  s.append(buf, r.ptr);
  s.push_back(' ');
  return s;
}

}  // namespace tsc
