// Whatever a terminal sends, the key decoder takes it apart into keys or
// nothing, never stalls and never reads past what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "viewer/terminal/key_decoder.h"

namespace {

// A description with sequences of every shape: CSI and SS3 ones, one that is
// a prefix of a common sequence, one after Esc Esc, single bytes.
const tsc::viewer::TerminalKeys& described_terminal() {
  static const tsc::viewer::TerminalKeys terminal = [] {
    using tsc::viewer::FunctionKey;
    tsc::viewer::TerminalKeys t;
    t.sequences = {{"\x1bOA", {FunctionKey::Base::up, 0, 0}},
                   {"\x1b[6~", {FunctionKey::Base::page_down, 0, 0}},
                   {"\x1b[1", {FunctionKey::Base::home, 0, 0}},
                   {"\x1b\t", {FunctionKey::Base::back_tab, 0, 0}},
                   {"\x7f", {FunctionKey::Base::del, 0, 0}},
                   {"\x1b[M", {FunctionKey::Base::f, 1, 0}}};
    return t;
  }();
  return terminal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks how the terminal is described and how it sends
  // characters; the rest is what it sent.
  tsc::viewer::TerminalKeys plain;
  plain.utf8 = (data[0] & 1) != 0;
  const tsc::viewer::TerminalKeys& terminal = (data[0] & 2) != 0 ? described_terminal() : plain;
  std::span<const unsigned char> rest(data + 1, size - 1);
  while (!rest.empty()) {
    const tsc::viewer::Decoded waiting = tsc::viewer::decode_key(rest, true, terminal);
    const tsc::viewer::Decoded final = tsc::viewer::decode_key(rest, false, terminal);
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
