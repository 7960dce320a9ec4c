#pragma once
// The reader's search through the manual: F asks for a text and whether to
// search the whole manual or the section on screen, R looks for the same text
// further on. A hit is brought onto the screen with the matched characters
// marked; a search that finds nothing says so on the status line.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// Finding the pattern in one line. The search runs this on every line it
// scans, so it works on the caller's buffer and allocates nothing: a skip
// table built once per search, a plain scan for a pattern of one character.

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

// A new search (v.search.repeat clear) or a repeat search (v.search.repeat
// set, which skips the questions and goes on after the last hit, within the
// line range as it stands). Moves top_line only on a hit; ends with the
// status lines drawn again.
void run_search(ViewerContext& v);

// The progress figure at line L of a scan of the range: the part of the range
// before L in whole percent, halves rounded up. Lines before the range's first
// line show 0.
int search_percentage(int line, LineRange range);

}  // namespace tsc::viewer
