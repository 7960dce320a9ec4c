#pragma once
// Turns the text of a manual source into the two images the viewer reads (the
// text area of CR-ended lines and the header record), or says which line of
// the source keeps it from fitting the store.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store_builder/manual_source.h"

namespace tsc::store_builder {

struct StoreImages {
  std::vector<std::uint8_t> text_area;  // viewer::kTextAreaSize bytes
  std::vector<std::uint8_t> header;     // viewer::header_layout::kSize bytes
};

// The source must have come from read_manual_source without error.
StoreImages lay_out_store(const ManualSource& source);

// The source read, checked and laid out.
struct BuildResult {
  StoreImages images;  // empty when the source was refused
  std::string error;   // "line L: ..." or a whole-manual limit; empty on success
  bool ok() const { return error.empty(); }
};

BuildResult build_store(std::string_view source_text);

}  // namespace tsc::store_builder
