#pragma once
// What a caller's screen shows of a display file: rows of up to 80 cells (the
// PC text screen's Cell, a code page 437 byte in a PC attribute), plus the
// places where the board waits for a key and where it clears the screen.
// Plain data; the writers read it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/cell.h"

namespace tsc::show {

// The width of the board's text screen.
constexpr std::size_t kScreenColumns = 80;
// Rows a caller sees before the board asks for "more" on its 25-row screen.
constexpr std::size_t kRowsPerPage = 24;
// The attribute a display starts in: light grey on black.
constexpr std::uint8_t kStartAttribute = 0x07;

// One screen row: the cells written, from column 1, at most kScreenColumns.
// The rest of the row stays black.
struct Row {
  std::vector<Cell> cells;
};

// The board waits for a key after the rows before `row` and the first `column`
// cells of `row` have been shown.
struct Pause {
  std::size_t row = 0;
  std::size_t column = 0;
  bool page_full = false;  // the board's own "more" after a screenful, not a code
};

struct ScreenModel {
  std::vector<Row> rows;
  std::vector<Pause> pauses;             // in the order they happen
  std::vector<std::size_t> page_starts;  // rows shown on a freshly cleared screen, ascending
};

// Whether `row` stands first on a freshly cleared screen; a look-up in the
// ascending list, so a file of many screens costs no more per row than one.
inline bool starts_cleared_screen(const ScreenModel& screen, std::size_t row) {
  return std::binary_search(screen.page_starts.begin(), screen.page_starts.end(), row);
}

}  // namespace tsc::show
