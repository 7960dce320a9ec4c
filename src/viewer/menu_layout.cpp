/*
 * Splits n names over one, two or three columns and turns entry numbers into screen cells.
 * menu_layout works out the column sizes and left edges once; entry_cell and the two arrow-key
 * functions only read that result. Entries count from 1 and run down each column in turn.
 */
#include "viewer/menu_layout.h"

#include <algorithm>

namespace tsc::viewer {

bool uses_three_columns(int n) {
  return n >= 31;
}

MenuLayout menu_layout(int n, int w) {
  MenuLayout layout;
  layout.count = n;
  layout.width = w;
  if (n <= 15) {
    layout.columns = 1;
    layout.c1 = n;
    layout.c12 = n;
    // Eight names give 13 - 4 - 1 = 8, so they fill rows 9 to 16.
    layout.y0 = 13 - n / 2 - (n < 9 ? 1 : 0);
    layout.left[0] = 41 - w / 2;
    return layout;
  }
  if (n <= 30) {
    layout.columns = 2;
    layout.c1 = n - n / 2;
    layout.c12 = n;
    layout.y0 = 13 - layout.c1 / 2;
    layout.left[0] = 21 - w / 2;
    layout.left[1] = 61 - w / 2;
    return layout;
  }
  layout.columns = 3;
  layout.c1 = n / 3 + (n % 3 != 0 ? 1 : 0);
  const int rest = n - layout.c1;
  // An uneven split favours the earlier columns: 32 names give c1 = 11 and c12 = 22, leaving 10
  // for the third.
  layout.c12 = layout.c1 + (rest - rest / 2);
  layout.y0 = 13 - layout.c1 / 2;
  layout.left[0] = 17 - w / 2;
  layout.left[1] = 41 - w / 2;
  layout.left[2] = 65 - w / 2;
  return layout;
}

MenuCell entry_cell(const MenuLayout& layout, int k) {
  if (k <= layout.c1) return {layout.left[0], layout.y0 + k};
  if (k <= layout.c12) return {layout.left[1], layout.y0 + k - layout.c1};
  return {layout.left[2], layout.y0 + k - layout.c12};
}

namespace {

// With one column there is nowhere to go; with two, both keys go to the same
// row of the other column, but never past the last name.
int beside_in_two_columns(const MenuLayout& layout, int s) {
  if (layout.columns == 1) return s;
  return std::min(s > layout.c1 ? s - layout.c1 : s + layout.c1, layout.count);
}

}  // namespace

int entry_left_of(const MenuLayout& layout, int s) {
  if (layout.columns < 3) return beside_in_two_columns(layout, s);
  // The last column can be shorter: with 32 names, entry 11 would go to 33 and is held at 32.
  if (s <= layout.c1) return std::min(s + layout.c12, layout.count);
  if (s <= layout.c12) return s - layout.c1;
  return s - layout.c12 + layout.c1;
}

int entry_right_of(const MenuLayout& layout, int s) {
  if (layout.columns < 3) return beside_in_two_columns(layout, s);
  if (s <= layout.c1) return s + layout.c1;
  if (s <= layout.c12) return std::min(s - layout.c1 + layout.c12, layout.count);
  return s - layout.c12;
}

}  // namespace tsc::viewer
