#pragma once
// A manual line's bytes written out as plain text: TAB as 8 blanks, fragment
// bytes as their fragments, markup codes kept or dropped, '~' kept. Shared by
// the store's fetch and by the store builder, which refuses lines that would
// not fit.

#include <cstddef>
#include <string_view>

namespace tsc::viewer {

inline constexpr std::size_t kMaxLineText = 255;

// Writes the text of `line` into out and returns its length; text past 255
// characters is cut off. Allocates nothing.
std::size_t expand_line(std::string_view line, bool fragments_on, bool keep_codes,
                        char (&out)[kMaxLineText]);

// The length the text of `line` would have with codes kept, without the cut.
std::size_t expanded_length(std::string_view line, bool fragments_on);

}  // namespace tsc::viewer
