// Any bytes read as a configuration file: every read ends with an item or the
// end-of-data stop, and the reads always come to the end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/run_time_stop.h"
#include "shared/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tsc::ByteReader in(bytes);
  // Every read takes at least one byte or stops, so size + 1 reads must end it.
  for (std::size_t i = 0; i <= size; ++i) {
    try {
      if (i % 3 == 1) {
        tsc::read_number_item(in);
      } else {
        tsc::read_text_item(in);
      }
    } catch (const tsc::RunTimeStop&) {
      return 0;
    }
  }
  __builtin_trap();
}
