#pragma once
// A manual line's bytes written out as plain text: TAB as 8 blanks, fragment
// bytes as their fragments, markup codes kept or dropped, '~' kept. Shared by
// the store's fetch and by the store builder, which refuses lines that would
// not fit.

#include <cstddef>
#include <string_view>

namespace tsc::viewer {

// The viewer's fixed table of text fragments. In a manual whose header has
// fragments on, each byte 127..254 of the text stands for one of these short
// pieces of English, so that a long manual fits the text area.

struct FragmentDictionary {
  static constexpr unsigned char kFirstByte = 127;
  static constexpr unsigned char kLastByte = 254;  // 255 never stands for a fragment

  static bool is_fragment_byte(unsigned char b) { return b >= kFirstByte && b <= kLastByte; }
  // The 1..5 characters byte b stands for; empty for a byte outside 127..254.
  static std::string_view text(unsigned char b);
  // The first byte whose fragment is exactly text, or -1 when none is.
  static int byte_of(std::string_view text);
};

inline constexpr std::size_t kMaxLineText = 255;

// Writes the text of `line` into out and returns its length; text past 255
// characters is cut off. Allocates nothing.
std::size_t expand_line(std::string_view line, bool fragments_on, bool keep_codes,
                        char (&out)[kMaxLineText]);

// The length the text of `line` would have with codes kept, without the cut.
std::size_t expanded_length(std::string_view line, bool fragments_on);

}  // namespace tsc::viewer
