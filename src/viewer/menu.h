#pragma once
// The section menu: every section name of the manual on one screen, a
// selection bar moved by the arrow keys or by typing the start of a name, and
// Enter to jump the pager to the chosen section.

#include <cstdint>

#include "viewer/screen/colour_roles.h"
#include "viewer/viewer_context.h"

namespace tsc::viewer {

// The colours of the store's menu colour set. On a colour display a set
// outside 1..3 is first put right in the store as set 1.
MenuColours choose_menu_colours(ScreenState& s, ManualStore& store);

// Draws the menu and lets the reader choose; v.menu_selection is the choice.
// Returns false when the reader left with Esc. Three columns cut longer names
// to 22 characters in the store, for the rest of the run.
bool run_menu(ViewerContext& v, const MenuColours& colours);

// The whole menu from the pager: Enter moves top_line to the chosen section's
// first line, Esc leaves it. Ends with the pager screen drawn again. Returns
// false for Esc.
bool open_section_menu(ViewerContext& v);

}  // namespace tsc::viewer
