#pragma once
// Turns what a terminal sends for a key into the key a PC keyboard would give:
// an ordinary code, or a BIOS scan code with the extended flag. No terminal in
// here: the back end hands over the characters and the recognised keys it read,
// and this decides which PC key they were.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "viewer/screen/platform.h"

namespace tsc::viewer {

// Modifier bits, numbered as terminals number them in their key sequences
// (the parameter is 1 + these bits).
inline constexpr int kModShift = 1;
inline constexpr int kModAlt = 2;
inline constexpr int kModCtrl = 4;

// A key the terminal library recognised from its key table.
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

// One thing the terminal library handed over: a typed character (a Unicode
// code point, or a control code) or a recognised key.
struct TermInput {
  bool is_function = false;
  char32_t ch = 0;
  FunctionKey key{};

  static TermInput character(char32_t c) { return TermInput{false, c, {}}; }
  static TermInput function(FunctionKey k) { return TermInput{true, 0, k}; }
  bool operator==(const TermInput&) const = default;
};

struct Decoded {
  // The key, or nothing when the inputs stand for no PC key (they are dropped).
  std::optional<Key> key;
  // How many inputs from the front were used; 0 means the front starts a key
  // sequence that is not complete yet.
  std::size_t consumed = 0;
};

// Decodes the first key of `pending`. An Esc may start an Alt combination or a
// key sequence the terminal library did not know; while more_may_follow is true
// such a start is reported as incomplete (consumed 0), so that the caller can
// wait a moment for the rest. With more_may_follow false every non-empty input
// is decided: consumed is at least 1.
Decoded decode_key(std::span<const TermInput> pending, bool more_may_follow);

// The PC key of a recognised key, or nothing for a combination the PC has no
// code for.
std::optional<Key> pc_key_of(const FunctionKey& key);

// Terminal description names of key capabilities (as the terminfo database
// names them) and the key each stands for. The back end asks its terminal which
// key code each one has.
struct KeyCapability {
  std::string_view name;
  FunctionKey key;
};
std::span<const KeyCapability> key_capabilities();

}  // namespace tsc::viewer
