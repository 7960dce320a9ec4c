#pragma once
// Reading the viewer's screen back in tests: a row as its characters, and the
// attributes of a run of cells as hexadecimal text, so that a failure shows
// which cell went wrong.

#include <cstdint>
#include <cstdio>
#include <string>

#include "viewer/screen/cell_grid.h"

namespace tsc::viewer::test {

// Columns from..to of a row as text (the whole row by default).
inline std::string row_text(const CellGrid& g, int row, int from = 1, int to = CellGrid::kCols) {
  std::string out;
  for (int col = from; col <= to; ++col) out += static_cast<char>(g.at(col, row).ch);
  return out;
}

// The attributes of columns from..to of a row, as "07 07 1E ...".
inline std::string row_attrs(const CellGrid& g, int row, int from, int to) {
  std::string out;
  for (int col = from; col <= to; ++col) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", g.at(col, row).attr);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

// What row_attrs gives for count cells of one attribute.
inline std::string attr_run(std::uint8_t attr, int count) {
  std::string out;
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", attr);
  for (int i = 0; i < count; ++i) {
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

}  // namespace tsc::viewer::test
