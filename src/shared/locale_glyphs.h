#pragma once
// Code page 437 as the reader's terminal shows it: each byte's glyph in UTF-8
// where the locale is UTF-8; in another locale the locale's own character
// where its character set has the glyph, and an ASCII look-alike where it
// does not (frames as + - |), so that nothing shows as the bytes of UTF-8.

#include <array>
#include <string>

namespace tsc {

// The bytes each code page 437 byte is shown with.
using GlyphTable = std::array<std::string, 256>;

// The table for a UTF-8 locale (utf8 set), or for the character set of the
// locale in force for LC_CTYPE (setlocale) otherwise.
GlyphTable glyphs_for_locale(bool utf8);

// Whether the character set of the locale in force for LC_CTYPE is UTF-8.
bool locale_charset_is_utf8();

// An ASCII character that looks like the glyph of byte b: frame pieces as
// + - |, shades and blocks as #, arrows as ^ v < >, the section sign as S,
// letters with accents as the plain letter where there is one; '?' for the
// rest.
char ascii_stand_in(unsigned char b);

}  // namespace tsc
