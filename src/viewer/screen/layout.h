#pragma once
// Where things are on the viewer's 80 x 25 screen: the title line on top, the
// 23 rows of manual text, and row 25, which holds the status line and every
// question, prompt and notice of the viewer.

#include "viewer/screen/cell_grid.h"

namespace tsc::viewer {

inline constexpr int kScreenCols = CellGrid::kCols;
inline constexpr int kScreenRows = CellGrid::kRows;

inline constexpr int kTitleRow = 1;
inline constexpr int kFirstTextRow = 2;
inline constexpr int kLastTextRow = 24;
inline constexpr int kTextRows = kLastTextRow - kFirstTextRow + 1;
inline constexpr int kStatusRow = 25;

}  // namespace tsc::viewer
