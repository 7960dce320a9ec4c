#pragma once
// Code page 437 glyphs as Unicode: the one place where the programs' byte text
// becomes UTF-8 for a terminal or a web page.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tsc {

// The Unicode code point of the glyph a PC shows for byte b. The control bytes
// 0x01..0x1F and 0x7F have their glyphs too (0x15 is the section sign, 0x18 and
// 0x19 the arrows); byte 0 shows as a blank.
char32_t cp437_code_point(unsigned char b);

// Appends the UTF-8 form of the glyph of byte b.
void append_cp437_utf8(std::string& out, unsigned char b);

// The whole text as UTF-8, every byte as its glyph.
std::string cp437_to_utf8(std::string_view text);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t cp);

// The character of the multi-byte UTF-8 sequence at the start of `text` (not
// empty) and its length in bytes; length 0 for a malformed, overlong or
// surrogate sequence, and for a single byte below 0x80.
std::pair<char32_t, std::size_t> decode_utf8(std::string_view text);

// The byte whose glyph is cp, or -1 when code page 437 has no such glyph.
int cp437_byte_of(char32_t cp);

// UTF-8 text as code page 437 bytes, the inverse of cp437_to_utf8 for what is
// typed at a terminal: ASCII stays as it is, any other character becomes the
// byte whose glyph it is. A character code page 437 has no glyph for, and each
// byte of a malformed sequence, becomes "?", and *replaced is set.
std::string utf8_to_cp437(std::string_view text, bool* replaced);

}  // namespace tsc
