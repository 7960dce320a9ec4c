#pragma once
// The characters the back end draws for code page 437 bytes when the reader's
// locale cannot show a glyph (a terminal set to plain ASCII, say).

namespace tsc::viewer {

// An ASCII character that looks like the glyph of byte b: frame pieces as
// + - |, shades and blocks as #, arrows as ^ v < >, letters with accents as
// the plain letter where there is one; '?' for the rest.
char ascii_stand_in(unsigned char b);

}  // namespace tsc::viewer
