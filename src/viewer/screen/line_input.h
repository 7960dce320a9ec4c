#pragma once
// The viewer's one text-entry facility: a field of one line, edited in place on
// the screen with insert and overwrite modes. Row 25's prompts (the search
// text, the page length, the output file name) are typed into it.

#include <string>
#include <string_view>

#include "viewer/screen/platform.h"
#include "viewer/screen/screen_state.h"

namespace tsc::viewer {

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
