#include "viewer/screen/keyboard.h"

#include "shared/ascii_case.h"

namespace tsc::viewer {

Key read_key(ScreenState& s, Platform& platform) {
  return platform.read_key(s.grid);
}

bool key_waiting(ScreenState& s, Platform& platform) {
  return platform.key_waiting(s.grid);
}

unsigned char upper_char(unsigned char c) {
  return upper_ascii(c);
}

std::string upper_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(upper_char(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace tsc::viewer
