#pragma once
// What a manual takes of the store, and what it would take with its text
// packed into the viewer's fragments: the figures that tell whether switching
// fragments on is worth making the source harder to read.

#include <cstddef>
#include <string>

#include "store_builder/manual_source.h"

namespace tsc::store_builder {

struct StoreSizes {
  std::size_t lines = 0;
  std::size_t named_sections = 0;
  std::size_t section_starts = 0;
  std::size_t text_bytes = 0;    // the text area as laid out: each line and its CR
  std::size_t packed_bytes = 0;  // the same, every line in its fewest bytes of fragments
  // 0, or the first manual line that holds a byte 127..255 of its own, which
  // would mean something else once fragments are on (no packed size then).
  std::size_t unpackable_line = 0;
};

// The source must have come from read_manual_source without error. A source
// with fragments already on is measured as it stands (its packed size is its
// size).
StoreSizes measure_store(const ManualSource& source);

// The figures, a line each, with the store's limits beside them.
std::string size_report(const StoreSizes& sizes);

}  // namespace tsc::store_builder
