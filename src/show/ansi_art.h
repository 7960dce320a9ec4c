#pragma once
// The screen as an ANSI art file, as BBS terminals and art viewers read it.

#include <string>
#include <string_view>

#include "show/screen_model.h"

namespace tsc::show {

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

}  // namespace tsc::show
