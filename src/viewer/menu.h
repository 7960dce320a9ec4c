#pragma once
// The section menu: every section name of the manual on one screen, a
// selection bar moved by the arrow keys or by typing the start of a name, and
// Enter to jump the pager to the chosen section.

#include <cstdint>
#include <string_view>

#include "viewer/screen/colours.h"
#include "viewer/store/manual_store.h"
#include "viewer/viewer_context.h"

namespace tsc::viewer {

// Where the menu puts its names: one centred column for up to 15 sections,
// two for up to 30, three beyond, and where the arrow keys move the selection
// between the columns.

// Names longer than this do not fit three columns side by side; the menu cuts
// them to this width.
inline constexpr int kThreeColumnNameWidth = 22;

struct MenuLayout {
  int columns = 1;  // 1, 2 or 3
  int count = 0;    // n, the number of entries
  int width = 0;    // W, the width every name is written in
  // Entries in the first column, and in the first two (c12) for three columns.
  int c1 = 0;
  int c12 = 0;
  int y0 = 0;  // the row before the first entry of every column
  int left[3] = {0, 0, 0};
};

// The layout of n names of width w. For three columns w must already be at
// most kThreeColumnNameWidth.
MenuLayout menu_layout(int n, int w);
// Whether n names need three columns (and so the 22-character cut).
bool uses_three_columns(int n);

struct MenuCell {
  int col = 0;
  int row = 0;
  bool operator==(const MenuCell&) const = default;
};
// Where entry k (1..n) is written.
MenuCell entry_cell(const MenuLayout& layout, int k);

// The selection after Left or Right from entry s: to the same row of the
// column beside it, wrapping from the first column to the last and back.
int entry_left_of(const MenuLayout& layout, int s);
int entry_right_of(const MenuLayout& layout, int s);

// The section the reader means by the letters typed in the menu.

// The entry (1..menu_count) whose name starts with the most characters of the
// typed text, a..z matching A..Z; the first of equal ones. 0 when no name
// shares even the first character.
int best_matching_entry(const ManualStore& store, std::string_view typed);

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
