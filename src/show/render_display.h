#pragma once
// A display file as the board shows it: bytes in, the caller's screen out.
// Nothing here touches a terminal or a file.

#include <string_view>

#include "show/screen_model.h"

namespace tsc::show {

// The screen for the display file `bytes`, with `date` (MM/DD/YY) standing for
// "@DATE@". Text starts in light grey on black. CR LF, a lone CR and a lone LF
// each end a line; a tab moves to the next multiple of 8 columns; a byte 0x1A
// ends the file, as DOS files end; every other byte, control bytes included,
// is one cell showing its PC glyph. An "@" that does not start a known code is
// shown as it stands.
ScreenModel render_display(std::string_view bytes, std::string_view date);

}  // namespace tsc::show
