#pragma once
// The viewer's colours: the 19 colour schemes (for each, the attribute of the
// manual's text, of emphasised text and of the title and status lines), the
// colours of every other part by role, and how the viewer starts its screen:
// which kind of display the reader has, which scheme to show, and the
// attributes that follow from both.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shared/pc_colour.h"
#include "viewer/screen/platform.h"
#include "viewer/screen/screen.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {

struct ColourScheme {
  std::uint8_t normal;
  std::uint8_t emphasis;
  std::uint8_t status;
};

inline constexpr int kLastScheme = 18;
// Scheme 0 is the monochrome display's.
inline constexpr std::array<ColourScheme, kLastScheme + 1> kColourSchemes{{
    {0x07, 0x0E, 0x70}, {0x07, 0x0C, 0x80}, {0x07, 0x0C, 0x40}, {0x07, 0x0E, 0x80},
    {0x07, 0x0F, 0x1E}, {0x0F, 0x0E, 0x4F}, {0x02, 0x03, 0x80}, {0x0E, 0x0F, 0x1F},
    {0x03, 0x0F, 0x90}, {0x03, 0x0F, 0x30}, {0x1F, 0x1E, 0x90}, {0x1F, 0x1E, 0x70},
    {0x1F, 0x1E, 0x30}, {0x1E, 0x1F, 0x70}, {0x1A, 0x1F, 0x90}, {0x9F, 0x9E, 0x70},
    {0x5E, 0x5F, 0x40}, {0x8F, 0x8E, 0x70}, {0x6E, 0x6F, 0x40},
}};

// Takes the normal, emphasis and status attributes of scheme k; a k above 18
// gives scheme 18 (the store's byte may hold any value).
void apply_colour_scheme(ScreenState& s, int k);

// The colours of the viewer's screen by role. The manual's text, its emphasis
// and the status lines come from the colour scheme (above); every
// other part has one colour on a colour display and one on a monochrome one,
// and the section menu one set for each of the store's menu colour sets. The
// drawing code asks for a role here instead of writing an attribute of its own.
struct RoleColours {
  std::uint8_t prompt;     // row 25's questions, prompts and notices
  std::uint8_t highlight;  // the characters of a search hit
  std::uint8_t field;      // the line-input field while it is edited
  std::uint8_t info_box;   // the information box and its frame
  std::uint8_t notice;     // "- ... search unsuccessful -"
  std::uint8_t printing;   // "PRINTING (press Esc to cancel)"
  std::uint8_t plain;      // the quit question, the screen at start and at exit
};

// The roles on a colour display (where the prompt is white on blue, unless
// the store's own scheme is 4 or 7) and on a monochrome one.
inline constexpr RoleColours kColourRoles{
    pc::attribute(pc::kWhite, pc::kBlue),     pc::attribute(pc::kBlack, pc::kCyan),
    pc::attribute(pc::kWhite, pc::kBlue),     pc::attribute(pc::kWhite, pc::kBlue),
    pc::attribute(pc::kYellow, pc::kBlack),   pc::attribute(pc::kYellow, pc::kBlue),
    pc::attribute(pc::kLightGrey, pc::kBlack)};
inline constexpr RoleColours kMonochromeRoles{
    pc::attribute(pc::kWhite, pc::kBlack),     pc::attribute(pc::kBlack, pc::kLightGrey),
    pc::attribute(pc::kBlack, pc::kLightGrey), pc::attribute(pc::kLightGrey, pc::kBlack),
    pc::attribute(pc::kYellow, pc::kBlack),    pc::attribute(pc::kYellow, pc::kBlue),
    pc::attribute(pc::kLightGrey, pc::kBlack)};
// The prompt where the store's own scheme puts the text on blue already.
inline constexpr std::uint8_t kPromptOnBlueSchemes = pc::attribute(pc::kWhite, pc::kBlack);

inline const RoleColours& role_colours(bool monochrome) {
  return monochrome ? kMonochromeRoles : kColourRoles;
}

struct MenuColours {
  std::uint8_t menu = pc::attribute(pc::kWhite, pc::kBlue);       // screen, frame, names
  std::uint8_t selection = pc::attribute(pc::kBlack, pc::kCyan);  // the bar
  // The headings: yellow on the menu's background.
  std::uint8_t heading() const { return static_cast<std::uint8_t>((menu & 0xF0) | pc::kYellow); }
};

// The menu's colours for a set 1..3 of the store on a colour display (any
// other set gives set 1), or on a monochrome display.
inline MenuColours menu_colours(bool monochrome, int menu_colour) {
  if (monochrome) {
    return {pc::attribute(pc::kWhite, pc::kBlack), pc::attribute(pc::kBlack, pc::kLightGrey)};
  }
  switch (menu_colour) {
    case 2:
      return {pc::attribute(pc::kLightGrey, pc::kBlack), pc::attribute(pc::kBlack, pc::kCyan)};
    case 3:
      return {pc::attribute(pc::kWhite, pc::kRed), pc::attribute(pc::kBlack, pc::kLightGrey)};
  }
  return {};
}

// How the viewer starts its screen: which kind of display the reader has, which
// colour scheme to show, and the attributes that follow from both.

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
