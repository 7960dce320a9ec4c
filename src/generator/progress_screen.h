#pragma once
// The generator's progress screen: a banner and what it is doing, one console
// line per row in a PC colour on black.

#include <string>
#include <vector>

#include "shared/console.h"

namespace tsc::generator {

struct ProgressRow {
  int colour;  // PC foreground colour 0..15
  std::string text;
};

// Rows 1 to 18 of the screen, row 1 first.
const std::vector<ProgressRow>& progress_rows();

// Writes rows first..last (counted from 1) at the console's cursor.
void show_progress_rows(Console& console, int first, int last);

// The rows of each stage of the run.
inline constexpr int kBannerFirstRow = 1, kBannerLastRow = 13;
inline constexpr int kMakingFirstRow = 14, kMakingLastRow = 16;
inline constexpr int kDoneFirstRow = 17, kDoneLastRow = 18;

}  // namespace tsc::generator
