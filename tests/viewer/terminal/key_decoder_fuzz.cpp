// Whatever a terminal sends, the key decoder takes it apart into keys or
// nothing, never stalls and never reads past what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "viewer/terminal/key_decoder.h"

using tsc::viewer::Decoded;
using tsc::viewer::TermInput;

namespace {

// Input bytes become what the terminal library hands over: most bytes are
// characters; 0xF0..0xFF pick a recognised key from the next byte; 0xE0..0xEF
// build a Unicode character from the next two bytes.
std::vector<TermInput> inputs_of(const std::uint8_t* data, std::size_t size) {
  const auto caps = tsc::viewer::key_capabilities();
  std::vector<TermInput> in;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b >= 0xF0 && i + 1 < size) {
      in.push_back(TermInput::function(caps[data[++i] % caps.size()].key));
    } else if (b >= 0xE0 && i + 2 < size) {
      in.push_back(TermInput::character(
          static_cast<char32_t>(((b & 0x0F) << 16) | (data[i + 1] << 8) | data[i + 2])));
      i += 2;
    } else {
      in.push_back(TermInput::character(b));
    }
  }
  return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<TermInput> all = inputs_of(data, size);
  std::span<const TermInput> rest(all);
  while (!rest.empty()) {
    const Decoded waiting = tsc::viewer::decode_key(rest, true);
    const Decoded final = tsc::viewer::decode_key(rest, false);
    // Nothing more to come: every input is decided, within what was given.
    if (final.consumed == 0 || final.consumed > rest.size()) std::abort();
    // An answer given while more may follow must not change when nothing does.
    if (waiting.consumed > rest.size()) std::abort();
    if (waiting.consumed != 0 && (waiting.consumed != final.consumed || waiting.key != final.key)) {
      std::abort();
    }
    // A key without the extended flag is a byte; an extended key has a scan code.
    if (final.key && final.key->extended && final.key->code == 0) std::abort();
    rest = rest.subspan(final.consumed);
  }
  return 0;
}
