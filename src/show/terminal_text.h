#pragma once
// The screen as it goes to the sysop's terminal: UTF-8 glyphs, in colour or
// plain, cut at the places where the board waits for a key.

#include <string>
#include <vector>

#include "show/screen_model.h"

namespace tsc::show {

// The text to write, one piece per stretch between two waits: a key is awaited
// between consecutive pieces. With `colour`, SGR sequences give every cell its
// PC colours (bit 7 blinking) and each row ends with the colours reset; without
// it the pieces hold nothing but glyphs and line ends. Nothing else of the
// terminal is touched: a cleared screen goes on from the next line, so the
// user's scrollback stays.
std::vector<std::string> terminal_pieces(const ScreenModel& screen, bool colour);

// What stands at the cursor while the board waits for a key.
std::string more_prompt(bool colour);
// Takes the prompt off the screen again, the cursor back where it stood.
std::string more_prompt_erase();

}  // namespace tsc::show
