#pragma once
// How the viewer starts its screen: which kind of display the reader has, which
// colour scheme to show, and the attributes that follow from both.

#include <span>
#include <string>
#include <string_view>

#include "viewer/screen/platform.h"
#include "viewer/screen/screen_state.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {

// Monochrome when the terminal shows no colours, else the EGA/VGA kind.
void detect_display(ScreenState& s, const Platform& platform);

// The store's scheme on a colour display, scheme 0 on a monochrome one, then a
// single command-line argument 0..18 on either; two or more arguments are
// ignored. Derives the prompt and highlight attributes. Returns false when the
// one argument is not a scheme number: the program then writes
// invalid_colour_text() and ends with exit code 0.
bool choose_initial_scheme(ScreenState& s, const ManualStore& store,
                           std::span<const std::string> arguments);
// An empty line, then the valid range.
std::string invalid_colour_text();

// Row 25's attribute: white on black when the store's own scheme (not the one
// the command line chose) is 4 or 7, where blue would clash, else white on blue;
// white on black on a monochrome display.
void derive_prompt_attribute(ScreenState& s, const ManualStore& store);
// Black on cyan, or black on light grey on a monochrome display.
void set_highlight_attribute(ScreenState& s);

}  // namespace tsc::viewer
