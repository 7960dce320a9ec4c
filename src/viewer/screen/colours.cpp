/*
 * Works out the screen's attributes at start. detect_display must run first, because the scheme,
 * prompt and highlight choices depend on the display kind it stores. choose_initial_scheme then
 * applies the store's scheme, lets a single argument replace it, and derives the prompt and
 * highlight attributes.
 */
#include "viewer/screen/colours.h"

#include <optional>

#include "viewer/screen/keyboard.h"

namespace tsc::viewer {

void apply_colour_scheme(ScreenState& s, int k) {
  if (k > kLastScheme) k = kLastScheme;
  if (k < 0) k = 0;
  const ColourScheme& scheme = kColourSchemes[k];
  s.normal_attr = scheme.normal;
  s.emphasis_attr = scheme.emphasis;
  s.status_attr = scheme.status;
}

void detect_display(ScreenState& s, const Platform& platform) {
  s.display_kind = platform.colour_display() ? kEgaVgaDisplay : kMonochromeDisplay;
}

bool choose_initial_scheme(ScreenState& s, const ManualStore& store,
                           std::span<const std::string> arguments) {
  apply_colour_scheme(s, s.colour() ? store.colour_scheme() : 0);
  if (arguments.size() == 1) {
    // Only the first six characters are examined; anything after them is ignored.
    const std::optional<int> k = whole_number(std::string_view(arguments[0]).substr(0, 6));
    // On this return the store's scheme is already applied, but the prompt and highlight
    // attributes are not yet derived.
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
  const int own = store.colour_scheme();
  s.prompt_attr = role_colours(s.monochrome()).prompt;
  if (s.colour() && (own == 4 || own == 7)) s.prompt_attr = kPromptOnBlueSchemes;
}

void set_highlight_attribute(ScreenState& s) {
  s.highlight_attr = role_colours(s.monochrome()).highlight;
}

}  // namespace tsc::viewer
