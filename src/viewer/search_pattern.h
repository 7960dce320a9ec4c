#pragma once
// Finding the search pattern in one line of the manual. The search runs this
// on every line it scans, so it works on the caller's buffer and allocates
// nothing: a skip table built once per search, a plain scan for a pattern of
// one character.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tsc::viewer {

class PatternFinder {
 public:
  // The pattern as it is to be found, byte for byte (the caller upper-cases).
  explicit PatternFinder(std::string_view pattern);

  // The position, counted from 1, of the pattern's leftmost occurrence in the
  // text; 0 when it does not occur, or when the pattern or the text is empty.
  std::size_t find(std::string_view text) const;

 private:
  std::size_t find_one(std::string_view text) const;

  std::string pattern_;
  // For each byte: how far the window may move when that byte is under its
  // last position; 0 for the pattern's last character, which asks for a
  // comparison.
  std::array<std::size_t, 256> skip_{};
};

// a..z in place become A..Z, so that a line can be searched in its own buffer.
void upper_in_place(char* text, std::size_t length);

}  // namespace tsc::viewer
