#pragma once
// Turns what a terminal sends for a key into the key a PC keyboard would give:
// an ordinary code, or a BIOS scan code with the extended flag. No terminal in
// here: the back end hands over the bytes it read and what the terminal's
// description says of its keys, and this decides which PC key they were.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/screen/platform.h"

namespace tsc::viewer {

// Modifier bits, numbered as terminals number them in their key sequences
// (the parameter is 1 + these bits).
inline constexpr int kModShift = 1;
inline constexpr int kModAlt = 2;
inline constexpr int kModCtrl = 4;

// A key as the terminal description names it: a base key and its modifiers.
struct FunctionKey {
  enum class Base : std::uint8_t {
    up,
    down,
    left,
    right,
    page_up,
    page_down,
    home,
    end,
    insert,
    del,
    f,  // F1..F12, `number` says which
    back_tab,
    enter,
    backspace,
  };
  Base base = Base::up;
  int number = 0;
  int mods = 0;
  bool operator==(const FunctionKey&) const = default;
};

// A sequence the terminal's description says one of its keys sends.
struct KeySequence {
  std::string bytes;
  FunctionKey key;
};

// What the decoder knows of the terminal besides the common sequences: what
// its description says its keys send, and how typed characters come: as UTF-8,
// or one byte each in the locale's own 8-bit character set (high_bytes[b] is
// what byte 0x80 + b stands for, 0 for nothing).
struct TerminalKeys {
  std::vector<KeySequence> sequences;
  bool utf8 = true;
  std::array<char32_t, 128> high_bytes{};
};

struct Decoded {
  // The key, or nothing when the bytes stand for no PC key (they are dropped).
  std::optional<Key> key;
  // How many bytes from the front were used; 0 means the front starts a key
  // sequence (or a character) that is not complete yet.
  std::size_t consumed = 0;
};

// Decodes the first key of the bytes the terminal sent. A sequence of the
// terminal's description is taken first; then the common ones (CSI and SS3
// keys with their modifiers, the application keypad's keys as the PC keypad's
// with Num Lock off, the Linux console's F-keys, rxvt's), Esc before
// a key as Alt, and typed characters as their code page 437 byte, a character
// with the meta bit and no code page 437 glyph as Alt with the character
// without it. While more_may_follow is true a start that may grow into a
// longer key is reported as incomplete (consumed 0), so that the caller can
// wait a moment for the rest. With more_may_follow false every non-empty input
// is decided: consumed is at least 1.
Decoded decode_key(std::span<const unsigned char> pending, bool more_may_follow,
                   const TerminalKeys& terminal);

// The PC key of a recognised key, or nothing for a combination the PC has no
// code for.
std::optional<Key> pc_key_of(const FunctionKey& key);

// Terminal description names of key capabilities (as the terminfo database
// names them) and the key each stands for. The back end asks the description
// which sequence each one sends.
struct KeyCapability {
  std::string_view name;
  FunctionKey key;
};
std::span<const KeyCapability> key_capabilities();

}  // namespace tsc::viewer
