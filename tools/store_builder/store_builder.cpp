#include "store_builder/store_builder.h"

namespace tsc::store_builder {

BuildResult build_store(std::string_view source_text) {
  ReadResult read = read_manual_source(source_text);
  if (!read.error.empty()) return {{}, read.error};
  return {lay_out_store(read.source), {}};
}

}  // namespace tsc::store_builder
