#pragma once
// Letters and digits as the programs know them: a..z, A..Z and 0..9 only.
// Code page 437 letters from 128 up have no case here, and no locale is asked.

#include <cstddef>
#include <string_view>

namespace tsc {

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr unsigned char upper_ascii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

constexpr char upper_ascii(char c) {
  return static_cast<char>(upper_ascii(static_cast<unsigned char>(c)));
}

// Whether two texts are equal when a..z count as A..Z.
constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  }
  return true;
}

}  // namespace tsc
