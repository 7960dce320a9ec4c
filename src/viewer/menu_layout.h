#pragma once
// Where the section menu puts its names: one centred column for up to 15
// sections, two for up to 30, three beyond, and where the arrow keys move the
// selection between the columns.

namespace tsc::viewer {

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

}  // namespace tsc::viewer
