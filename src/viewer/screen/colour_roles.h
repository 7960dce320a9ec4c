#pragma once
// The colours of the viewer's screen by role. The manual's text, its emphasis
// and the status lines come from the colour scheme (colour_schemes.h); every
// other part has one colour on a colour display and one on a monochrome one,
// and the section menu one set for each of the store's menu colour sets. The
// drawing code asks for a role here instead of writing an attribute of its own.

#include <cstdint>

#include "shared/pc_colour.h"

namespace tsc::viewer {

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

}  // namespace tsc::viewer
