/*
 * Fills a 256-entry table with the bytes that show each code page 437 byte, going through its
 * Unicode code point. UTF-8 output encodes that point directly; otherwise ASCII points stay single
 * bytes, the rest are put to the C library's locale conversion, and ascii_stand_in covers what it
 * rejects. A program starts in the "C" locale, so setlocale has to run before the charset test and
 * the table build.
 */
#include "shared/locale_glyphs.h"

#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "shared/cp437.h"

namespace tsc {

GlyphTable glyphs_for_locale(bool utf8) {
  GlyphTable glyphs;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const char32_t cp = cp437_code_point(byte);
    std::string& g = glyphs[b];
    if (utf8) {
      append_utf8(g, cp);
      continue;
    }
    if (cp < 0x80) {
      g = std::string(1, static_cast<char>(cp));
      continue;
    }
    // A character of the locale's own character set, where it has one.
    char buf[MB_LEN_MAX];
    // Fresh for each byte, because a failed wcrtomb leaves the state unspecified and would spoil
    // later conversions.
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(buf, static_cast<wchar_t>(cp), &state);
    g = n == static_cast<std::size_t>(-1) ? std::string(1, ascii_stand_in(byte))
                                          : std::string(buf, n);
  }
  return glyphs;
}

bool locale_charset_is_utf8() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

char ascii_stand_in(unsigned char b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  // 0x80..0xAF: accented letters, currency signs and the Spanish punctuation.
  static constexpr std::string_view kHigh = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>";
  // The string's 48 characters end the range at 0xAF; 0x9C takes index 28, 'L'.
  if (b >= 0x80 && b < 0x80 + kHigh.size()) return kHigh[b - 0x80];
  if (b >= 0xB0 && b <= 0xB2) return '#';  // shades
  if (b == 0xB3 || b == 0xBA) return '|';
  if (b == 0xC4 || b == 0xCD) return '-';
  // Must follow the two line tests: 0xBA, 0xC4 and 0xCD lie inside this range and would turn into
  // '+'.
  if (b >= 0xB4 && b <= 0xDA) return '+';  // the other frame pieces
  if (b >= 0xDB && b <= 0xDF) return '#';  // blocks
  switch (b) {
    case 0x18:
    case 0x1E:
      return '^';
    case 0x19:
    case 0x1F:
      return 'v';
    case 0x1A:
    case 0x10:
      return '>';
    case 0x1B:
    case 0x11:
      return '<';
    case 0x15:
      return 'S';  // the section sign
    case 0x07:
    case 0x09:
    case 0xF9:
    case 0xFA:
      return '.';
    case 0x00:
    case 0xFF:
      return ' ';
    case 0xE1:
      return 'B';
    case 0xF1:
      return '+';
    case 0xF8:
      return 'o';
    case 0xFE:
      return '#';
    default:
      return '?';
  }
}

}  // namespace tsc
