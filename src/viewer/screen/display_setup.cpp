/*
 * Settles the display kind and the starting colours in ScreenState. detect_display has to run
 * first, because the scheme, prompt and highlight choices read the display kind it stores.
 * choose_initial_scheme then applies the store's scheme, lets a single argument override it, and
 * derives the remaining two attributes.
 */
#include "viewer/screen/display_setup.h"

#include <optional>

#include "viewer/screen/colour_schemes.h"

namespace tsc::viewer {

namespace {

// The argument's first 6 characters as a whole decimal number with an optional
// sign; nothing when they are anything else.
std::optional<int> scheme_number(std::string_view argument) {
  // Six characters keep the value within 999999, so the sum below cannot overflow. Anything after
  // them is ignored: "0000012" is read as 000001 and gives 1.
  std::string_view digits = argument.substr(0, 6);
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

void detect_display(ScreenState& s, const Platform& platform) {
  s.display_kind = platform.colour_display() ? kEgaVgaDisplay : kMonochromeDisplay;
}

bool choose_initial_scheme(ScreenState& s, const ManualStore& store,
                           std::span<const std::string> arguments) {
  apply_colour_scheme(s, s.colour() ? store.colour_scheme() : 0);
  if (arguments.size() == 1) {
    const std::optional<int> k = scheme_number(arguments[0]);
    // This return skips the two derivations below, so the prompt and highlight attributes keep
    // their earlier values.
    if (!k || *k < 0 || *k > kLastScheme) return false;
    apply_colour_scheme(s, *k);
  }
  derive_prompt_attribute(s, store);
  set_highlight_attribute(s);
  return true;
}

std::string invalid_colour_text() {
  return "\nValid colours 0.." + std::to_string(kLastScheme) + "\n";
}

void derive_prompt_attribute(ScreenState& s, const ManualStore& store) {
  // With a store scheme of 4 and an argument of 2, the prompt still becomes 0x0F.
  const int own = store.colour_scheme();
  if (s.monochrome() || own == 4 || own == 7) {
    s.prompt_attr = 0x0F;
    return;
  }
  s.prompt_attr = 0x1F;
}

void set_highlight_attribute(ScreenState& s) {
  s.highlight_attr = s.monochrome() ? 0x70 : 0x30;
}

}  // namespace tsc::viewer
