#pragma once
// The viewer's keyboard layer: every key the reader presses comes through the
// key reader, as one code and the extended flag; the pager and the search
// upper-case what was typed; row 25's prompts (the search text, the page
// length, the output file name) are typed into the one line-input field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/ascii_case.h"
#include "viewer/screen/platform.h"
#include "viewer/screen/screen.h"

namespace tsc::viewer {

// Ordinary key codes.
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyTab = 9;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEsc = 27;

// Scan codes of extended keys.
inline constexpr std::uint8_t kScanShiftTab = 0x0F;
inline constexpr std::uint8_t kScanAltC = 0x2E;
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanPgUp = 0x49;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanPgDn = 0x51;
inline constexpr std::uint8_t kScanIns = 0x52;
inline constexpr std::uint8_t kScanDel = 0x53;
inline constexpr std::uint8_t kScanCtrlPgDn = 0x76;
inline constexpr std::uint8_t kScanCtrlPgUp = 0x84;

// Waits for a key (the platform shows the screen first); the key tells whether
// it came as a pair.
inline Key read_key(ScreenState& s, Platform& platform) {
  return platform.read_key(s.grid);
}
// Whether a key is ready, without taking it.
inline bool key_waiting(ScreenState& s, Platform& platform) {
  return platform.key_waiting(s.grid);
}

// The viewer's upper-casing: a..z become A..Z; every other byte, code page 437
// letters from 128 up included, stays as it is. The pager upper-cases keys with
// it, the search its pattern and lines, the output notice its file name.
inline unsigned char upper_char(unsigned char c) {
  return upper_ascii(c);
}

inline std::string upper_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

// The numbers the reader gives the viewer (a colour scheme on the command line,
// a page length at a prompt): an optional sign and decimal digits, nothing else.

// The value of a text of an optional sign and at most 9 digits; nothing for
// any other text, the empty one included.
std::optional<int> whole_number(std::string_view text);

// The viewer's one text-entry facility: a field of one line, edited in place on
// the screen with insert and overwrite modes. Row 25's prompts (the search
// text, the page length, the output file name) are typed into it.
struct EditResult {
  std::string text;
  // Enter or Esc (ordinary), or Up or Down (extended).
  Key ending_key;
};

// Edits the default in place from (column, row) until Enter, Esc, Up or Down.
// Typed characters are the bytes 32..125; a typed character as the very first
// key replaces the default. The text grows to at most width characters by
// typing. Esc gives back the default unchanged. Insert mode (s.insert_mode) is
// toggled by Ins and stays so for the next field.
EditResult edit_line(ScreenState& s, Platform& platform, int column, int row, int width,
                     std::string_view default_text);

// Shows the prompt in bright white on the caller's background, an empty field
// in the field colour after it, and edits text there; text becomes the result.
// Afterwards the row shows the prompt and the text in the caller's attribute.
// Returns the ending key.
Key input_field(ScreenState& s, Platform& platform, int column, int row, int width,
                std::string_view prompt, std::string& text);

}  // namespace tsc::viewer
