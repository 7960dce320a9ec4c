#pragma once
// Lays a checked manual source out as the two images the viewer reads: the
// text area of CR-ended lines and the header record.

#include <cstdint>
#include <vector>

#include "store_builder/manual_source.h"

namespace tsc::store_builder {

struct StoreImages {
  std::vector<std::uint8_t> text_area;  // viewer::kTextAreaSize bytes
  std::vector<std::uint8_t> header;     // viewer::header_layout::kSize bytes
};

// The source must have come from read_manual_source without error.
StoreImages lay_out_store(const ManualSource& source);

}  // namespace tsc::store_builder
