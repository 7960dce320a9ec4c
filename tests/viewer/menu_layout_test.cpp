// Where the section menu puts its names, and where Left and Right move the
// selection, worked out by hand for each column layout.
#include <gtest/gtest.h>

#include <vector>

#include "viewer/menu.h"

namespace tsc::viewer {
namespace {

// One column of names: its left column, the row of its first name, how many.
struct Column {
  int left;
  int first_row;
  int names;
};

struct LayoutCase {
  int n;
  int w;
  std::vector<Column> columns;
};

TEST(MenuLayout, EveryEntryInItsColumnAndRow) {
  const LayoutCase cases[] = {
      {2, 12, {{35, 12, 2}}},
      {8, 12, {{35, 9, 8}}},
      {15, 12, {{35, 7, 15}}},
      {16, 10, {{16, 10, 8}, {56, 10, 8}}},
      {17, 10, {{16, 10, 9}, {56, 10, 8}}},
      {30, 40, {{1, 7, 15}, {41, 7, 15}}},
      {31, 20, {{7, 9, 11}, {31, 9, 10}, {55, 9, 10}}},
      {56, 22, {{6, 5, 19}, {30, 5, 19}, {54, 5, 18}}},
  };
  for (const LayoutCase& c : cases) {
    const MenuLayout layout = menu_layout(c.n, c.w);
    EXPECT_EQ(layout.columns, static_cast<int>(c.columns.size())) << "n " << c.n;
    int k = 1;
    for (const Column& column : c.columns) {
      for (int i = 0; i < column.names; ++i, ++k) {
        EXPECT_EQ(entry_cell(layout, k), (MenuCell{column.left, column.first_row + i}))
            << "n " << c.n << ", entry " << k;
      }
    }
    EXPECT_EQ(k - 1, c.n);
  }
}

TEST(MenuLayout, ThreeColumnsFrom31Names) {
  EXPECT_FALSE(uses_three_columns(30));
  EXPECT_TRUE(uses_three_columns(31));
  EXPECT_TRUE(uses_three_columns(56));
}

TEST(MenuLayout, LeftAndRightMoveAlongTheRow) {
  struct Case {
    int n;
    int from;
    int left;
    int right;
  };
  const Case cases[] = {
      // One column: the keys do nothing.
      {8, 3, 3, 3},
      // Two columns of 9 and 8: the same row of the other column, but never
      // past the last name.
      {17, 1, 10, 10},
      {17, 9, 17, 17},
      {17, 10, 1, 1},
      {17, 17, 8, 8},
      // Three columns of 11, 10 and 10.
      {31, 1, 22, 12},
      {31, 11, 31, 22},
      {31, 12, 1, 22},
      {31, 21, 10, 31},
      {31, 22, 12, 1},
      {31, 31, 21, 10},
      // 56 names: 19, 19 and 18.
      {56, 19, 56, 38},
      {56, 38, 19, 56},
  };
  for (const Case& c : cases) {
    const MenuLayout layout = menu_layout(c.n, 10);
    EXPECT_EQ(entry_left_of(layout, c.from), c.left) << "n " << c.n << " from " << c.from;
    EXPECT_EQ(entry_right_of(layout, c.from), c.right) << "n " << c.n << " from " << c.from;
  }
}

}  // namespace
}  // namespace tsc::viewer
