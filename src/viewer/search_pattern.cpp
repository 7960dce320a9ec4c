/*
 * Searches by sliding a window over the text and looking first at the byte under the window's end,
 * which tells from the skip table how far to jump.
 */
#include "viewer/search_pattern.h"

#include "viewer/screen/upper_text.h"

namespace tsc::viewer {

namespace {

std::size_t byte(char c) {
  return static_cast<unsigned char>(c);
}

}  // namespace

PatternFinder::PatternFinder(std::string_view pattern) : pattern_(pattern) {
  const std::size_t m = pattern_.size();
  if (m == 0) return;
  skip_.fill(m);
  // Later positions overwrite earlier ones, so a repeated byte keeps its smallest, safe shift: in
  // "ABAC", A gets 3, then 1, and B gets 2.
  for (std::size_t i = 0; i + 1 < m; ++i) skip_[byte(pattern_[i])] = m - 1 - i;
  skip_[byte(pattern_[m - 1])] = 0;
}

std::size_t PatternFinder::find_one(std::string_view text) const {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == pattern_[0]) return i + 1;
  }
  return 0;
}

std::size_t PatternFinder::find(std::string_view text) const {
  const std::size_t m = pattern_.size();
  if (m == 0 || text.size() < m) return 0;
  if (m == 1) return find_one(text);
  std::size_t end = m - 1;  // the text index under the pattern's last character
  while (end < text.size()) {
    const std::size_t shift = skip_[byte(text[end])];
    if (shift != 0) {
      end += shift;
      continue;
    }
    std::size_t k = 0;
    while (k < m && text[end - k] == pattern_[m - 1 - k]) ++k;
    // The match starts at index end - (m - 1); one more makes the position count from 1.
    if (k == m) return end - m + 2;
    // The table holds 0 for this byte, so the window must be moved by hand or the loop would never
    // end.
    end += 1;
  }
  return 0;
}

void upper_in_place(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(upper_char(static_cast<unsigned char>(text[i])));
  }
}

}  // namespace tsc::viewer
