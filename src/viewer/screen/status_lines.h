#pragma once
// Row 1 (the manual's title, the current section, the info and menu hints) and
// row 25 (the top line's number and the key hints).

#include <cstdint>
#include <string>

#include "viewer/screen/screen.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {

// The 80 characters of row 1 without the section name, and of row 25 without
// the line number; both depend only on the store.
std::string title_line_text(const ManualStore& store);
std::string status_line_text(const ManualStore& store);

// Draws rows 1 and 25 completely in the status attribute, then the position.
void redraw_status_lines(ScreenState& s, const ManualStore& store, std::uint16_t top_line);
// The top line's number on row 25 and, when the manual has named sections, the
// name of the section it lies in on row 1. The names all have one width, so a
// new name covers the old one.
void update_position_display(ScreenState& s, const ManualStore& store, std::uint16_t top_line);
// Row 25 blank in the normal text attribute.
void clear_status_row(ScreenState& s);

}  // namespace tsc::viewer
