#pragma once
// Reading the answer to "Printing page length: ".

#include <optional>
#include <string_view>

namespace tsc::viewer {

inline constexpr int kDefaultPageLength = 66;

// The whole number in the first 8 characters of the answer, after any leading
// blanks: an optional sign and decimal digits, nothing else. Nothing when the
// answer is not such a number or does not fit a signed 16-bit count.
std::optional<int> parse_page_length(std::string_view answer);

// Page lengths a print run accepts: a page must hold its 6 header lines, at
// least one text line and the 6 lines of its end.
inline bool page_length_accepted(int page_length) {
  return page_length > 12 && page_length < 200;
}

}  // namespace tsc::viewer
