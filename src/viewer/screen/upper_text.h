#pragma once
// The viewer's upper-casing: a..z become A..Z; every other byte, code page 437
// letters from 128 up included, stays as it is. The pager upper-cases keys with
// it, the search its pattern and lines, the output notice its file name.

#include <string>
#include <string_view>

#include "shared/ascii_case.h"

namespace tsc::viewer {

inline unsigned char upper_char(unsigned char c) {
  return upper_ascii(c);
}

inline std::string upper_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

}  // namespace tsc::viewer
