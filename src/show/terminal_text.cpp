/*
 * Cuts the screen at its pauses and makes the prompt shown between the pieces. Each piece starts
 * where the one before ended, so n pauses give n + 1 pieces, and some may be empty.
 */
#include "show/terminal_text.h"

#include "shared/cp437.h"
#include "shared/pc_colour.h"
#include "show/sgr_cells.h"

namespace tsc::show {
namespace {

constexpr char kMore[] = "-- more --";
// sizeof counts the closing zero byte; without it the prompt has 10 characters.
constexpr std::size_t kMoreLength = sizeof kMore - 1;

std::string blinking_attribute(std::uint8_t attr) {
  return sgr_attribute(attr, true);
}

}  // namespace

std::vector<std::string> terminal_pieces(const ScreenModel& screen, bool colour) {
  SgrSpelling spelling;
  spelling.attribute = colour ? blinking_attribute : nullptr;
  spelling.glyph = append_cp437_utf8;
  std::vector<std::string> pieces;
  Position from;
  for (const Pause& pause : screen.pauses) {
    Position to{pause.row, pause.column};
    pieces.emplace_back();
    append_sgr_cells(pieces.back(), screen, from, to, spelling);
    from = to;
  }
  // Added even without pauses, so the result has at least one piece.
  pieces.emplace_back();
  append_sgr_cells(pieces.back(), screen, from, end_of(screen), spelling);
  return pieces;
}

std::string more_prompt(bool colour) {
  if (!colour) return kMore;
  // A piece cut inside a row leaves its last colours on; the reset keeps them off the prompt.
  return std::string(sgr_reset()) + kMore;
}

std::string more_prompt_erase() {
  // Backspaces and blanks rather than cursor sequences: every terminal takes
  // them, and they leave the rows above alone.
  std::string erase(kMoreLength, '\b');
  // The blanks cover the prompt but move the cursor on again, hence the second run of backspaces.
  erase.append(kMoreLength, ' ');
  erase.append(kMoreLength, '\b');
  return erase;
}

}  // namespace tsc::show
