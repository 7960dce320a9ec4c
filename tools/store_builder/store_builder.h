#pragma once
// Turns the text of a manual source into the viewer's store images, or says
// which line of the source keeps it from fitting the store.

#include <string>
#include <string_view>

#include "store_builder/store_layout.h"

namespace tsc::store_builder {

struct BuildResult {
  StoreImages images;  // empty when the source was refused
  std::string error;   // "line L: ..." or a whole-manual limit; empty on success
  bool ok() const { return error.empty(); }
};

BuildResult build_store(std::string_view source_text);

}  // namespace tsc::store_builder
