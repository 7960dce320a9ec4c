#pragma once
// The viewer's fixed table of text fragments. In a manual whose header has
// fragments on, each byte 127..254 of the text stands for one of these short
// pieces of English, so that a long manual fits the text area.

#include <string_view>

namespace tsc::viewer {

struct FragmentDictionary {
  static constexpr unsigned char kFirstByte = 127;
  static constexpr unsigned char kLastByte = 254;  // 255 never stands for a fragment

  static bool is_fragment_byte(unsigned char b) { return b >= kFirstByte && b <= kLastByte; }
  // The 1..5 characters byte b stands for; empty for a byte outside 127..254.
  static std::string_view text(unsigned char b);
  // The first byte whose fragment is exactly text, or -1 when none is.
  static int byte_of(std::string_view text);
};

}  // namespace tsc::viewer
