#pragma once
// What printing and file output ask the reader: the scope (the whole manual,
// the section of the top line, or the lines on the screen) and the other
// one-key questions, which all show their default letter last with the cursor
// on it, take a few letters in either case, Enter for the default and Esc to
// cancel; and Esc between the lines of a long output.

#include <string_view>

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// Writes the question from column 1 of row 25 in the prompt attribute, with the
// cursor on its next-to-last column, and reads keys until one of `letters`
// (upper case), Enter or Esc. Returns the letter, `enter_letter` for Enter, or
// kKeyEsc. Extended keys are ignored. Afterwards the cursor is hidden, the
// writing attribute is the normal text one and the status lines are redrawn.
unsigned char ask_letter(ViewerContext& ctx, std::string_view question, std::string_view letters,
                         unsigned char enter_letter);

// Between the lines of a long output: takes a key if one is waiting, without
// waiting for one, and tells whether it was Esc (any other key is dropped).
bool esc_pressed(ViewerContext& ctx);

// Asks " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S "
// on row 25 and sets ctx.line_range from the answer. Returns false when the
// reader pressed Esc; the line range is then left as it was.
bool ask_output_scope(ViewerContext& ctx);

}  // namespace tsc::viewer
