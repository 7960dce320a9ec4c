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

int entry_left_of(const MenuLayout& layout, int s) {
  const int c1 = layout.c1;
  const int c12 = layout.c12;
  switch (layout.columns) {
    case 1:
      return s;
    case 2:
      return std::min(s > c1 ? s - c1 : s + c1, layout.count);
  }
  if (s <= c1) return std::min(s + c12, layout.count);
  if (s <= c12) return s - c1;
  return s - c12 + c1;
}

int entry_right_of(const MenuLayout& layout, int s) {
  const int c1 = layout.c1;
  const int c12 = layout.c12;
  switch (layout.columns) {
    case 1:
      return s;
    case 2:
      return std::min(s > c1 ? s - c1 : s + c1, layout.count);
  }
  if (s <= c1) return s + c1;
  if (s <= c12) return std::min(s - c1 + c12, layout.count);
  return s - c12;
}

}  // namespace tsc::viewer
