#pragma once
// The viewer's screen is 80 x 25; a smaller terminal gets a notice instead.

#include <string>

namespace tsc::viewer {

inline constexpr int kNeededCols = 80;
inline constexpr int kNeededRows = 25;

inline bool terminal_fits(int cols, int rows) {
  return cols >= kNeededCols && rows >= kNeededRows;
}

// What a terminal of cols x rows shows until it is made large enough.
std::string small_terminal_notice(int cols, int rows);

}  // namespace tsc::viewer
