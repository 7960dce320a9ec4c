#pragma once
// The screen as ANSI text: a stream of glyphs and SGR colour sequences, the
// form both a terminal and an ANSI art file take (the two differ only in how
// they spell an attribute, a glyph and a line end); and the ANSI art file, as
// BBS terminals and art viewers read it, with its SAUCE record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/locale_glyphs.h"
#include "show/screen_model.h"

namespace tsc::show {

struct Position {
  std::size_t row = 0;
  std::size_t column = 0;
};

struct SgrSpelling {
  // The sequence that selects an attribute; null writes no colours at all.
  std::string (*attribute)(std::uint8_t attr) = nullptr;
  // How a byte is written: the text the table gives it where there is a
  // table, else what the function appends.
  void (*glyph)(std::string& out, unsigned char ch) = nullptr;
  const GlyphTable* glyphs = nullptr;
  const char* line_end = "\n";
  // Written before a row that stands on a freshly cleared screen.
  const char* page_start = "";
  // With colours: each row is filled up to this column with blanks on the
  // board's black, as the caller's screen shows what the file does not write
  // (0: not filled).
  std::size_t fill_to = 0;
};

// Appends the cells from `from` up to, not including, `to`. Each row that ends
// inside the range is filled as the spelling says, then ends with the colours
// put back to the reader's default and the line end, so no background runs on
// past the row. The first cell written always selects its attribute: whatever
// stood on the screen before is not relied on.
void append_sgr_cells(std::string& out, const ScreenModel& screen, Position from, Position to,
                      const SgrSpelling& spelling);

// The position after the last row.
inline Position end_of(const ScreenModel& screen) {
  return {screen.rows.size(), 0};
}

// Code page 437 bytes with ESC [ ... m colour sequences (bold for a bright
// foreground, blink for bit 7), each row ended with the colours reset and
// CR LF, and ESC [2J ESC [H before the rows of a cleared screen. Control bytes
// shown as glyphs on the board would be acted on by an art viewer (ESC starts a
// sequence, 0x1A ends the art), so they are written as "?"; byte 0 as a blank.
std::string ansi_art(const ScreenModel& screen);

// The whole ANSI art file: the art, then the SAUCE record with `title` (the
// display file's name), the group "tsc-show", the date the art shows (a board
// date MM/DD/YY), 80 columns and the rows. The iCE colour flag stays clear:
// bit 7 of the board's colour codes blinks, and the art says blink for it.
std::string ansi_art_file(const ScreenModel& screen, std::string_view title,
                          std::string_view board_date);

// The colour sequence of one attribute in an ANSI art file.
std::string ansi_art_attribute(std::uint8_t attr);

// The SAUCE record at the end of an ANSI art file, which art viewers read for
// the art's title, group, date and width: the end-of-file byte 0x1A, then 128
// bytes in the record's fixed layout (numbers little-endian, texts in code
// page 437 filled up with blanks).
inline constexpr std::size_t kSauceRecordSize = 128;

struct SauceFields {
  std::string_view title;  // at most 35 bytes; cut beyond
  std::string_view group;  // at most 20 bytes; cut beyond
  std::string_view date;   // CCYYMMDD
  std::size_t art_size;    // the bytes of the art before the end-of-file byte
  std::size_t lines;       // rows of the art
  // Whether bit 7 of an attribute (blink in the art's colour sequences) means
  // a bright background: the iCE colour flag.
  bool ice_colours;
};

// The end-of-file byte and the record.
std::string sauce_trailer(const SauceFields& fields);

// The SAUCE date CCYYMMDD of a board date MM/DD/YY: years 80 to 99 are 19YY,
// the others 20YY.
std::string sauce_date(std::string_view board_date);

}  // namespace tsc::show
