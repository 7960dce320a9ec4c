// Any bytes read as ACTIVITY.1 on 03/05/96, listed in pieces side by side:
// the rows and JSON lines are those of the one pass over the same bytes,
// byte for byte, wherever the pieces are cut. The first byte chooses the
// piece size (its low five bits: 1 to 32 bytes, so that every cut the
// bytes allow is taken), the threads (the next two bits: 1 to 4) and the
// local mode (the top bit); the sysop's calls are left out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "generator_adapter.h"
#include "reference_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tsc::generator::reference;
  const unsigned first_byte = size > 0 ? data[0] : 0;
  WalkInput input;
  input.logs = {{"ACTIVITY.1", std::string(reinterpret_cast<const char*>(data), size)}};
  input.local_mode = first_byte & 128 ? "ON" : "OFF";
  input.hidden = {"sysop"};
  input.json = true;
  const WalkLines want = list_in_blocks(input, 0);
  const WalkLines got = list_in_pieces(input, 1 + (first_byte & 31), 1 + ((first_byte >> 5) & 3));
  if (got.rows != want.rows || got.json != want.json) __builtin_trap();
  return 0;
}
