#pragma once
// What the sysop typed, taken as the one value a question asks for. A line that
// holds more than that one value is refused, and the question asks again.

#include <cstddef>
#include <string>
#include <string_view>

namespace tsc::configure {

// The most characters one answer line can hold; the rest of a longer line is
// not taken.
inline constexpr std::size_t kMaxAnswerLength = 255;

struct TextAnswer {
  std::string value;
  bool accepted = false;
};

struct NumberAnswer {
  double value = 0;
  bool accepted = false;
};

// One text value: leading blanks and tabs dropped; inside double quotes the
// text up to the closing quote (or the end), commas and blanks kept; otherwise
// the text up to a comma, trailing blanks dropped. Refused when anything but
// blanks or tabs follows the value.
TextAnswer parse_text_answer(std::string_view line);

// One number: sign, digits, decimal point, exponent, or &H hexadecimal and &O
// octal; an empty line is 0. Refused when anything but blanks or tabs follows.
NumberAnswer parse_number_answer(std::string_view line);

}  // namespace tsc::configure
