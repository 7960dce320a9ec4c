/*
 * Checks how the start-up colours follow from the scheme in the store, the command-line arguments
 * and the kind of display. detect_display runs first and records the display kind in the
 * ScreenState; choose_initial_scheme then reads that kind and fills in the attributes, or returns
 * false for a bad argument. The last tests check detection and the limit on scheme numbers by
 * themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/screen/colours.h"
#include "viewer/support/scripted_platform.h"
#include "viewer/support/store_image.h"

namespace tsc::viewer {
namespace {

struct SchemeCase {
  const char* name;
  bool colour_display;
  int store_scheme;
  std::vector<std::string> arguments;
  // The first three follow the scheme in effect. The prompt follows the store's scheme even when
  // an argument overrides it, and the highlight depends on the display alone: 0x30 in colour, 0x70
  // in monochrome.
  std::uint8_t normal, emphasis, status, prompt, highlight;
};

// An argument counts only when it is the sole one; with two, neither is even checked. "0000017" is
// cut to "000001" and selects scheme 1.
TEST(ChooseInitialScheme, StoreSchemeArgumentAndDisplayKind) {
  const SchemeCase cases[] = {
      {"store scheme", true, 13, {}, 0x1E, 0x1F, 0x70, 0x1F, 0x30},
      {"argument 18", true, 13, {"18"}, 0x6E, 0x6F, 0x40, 0x1F, 0x30},
      {"argument 0", true, 13, {"0"}, 0x07, 0x0E, 0x70, 0x1F, 0x30},
      {"argument 4 keeps the store's prompt", true, 13, {"4"}, 0x07, 0x0F, 0x1E, 0x1F, 0x30},
      {"store 4 prompts in white on black", true, 4, {}, 0x07, 0x0F, 0x1E, 0x0F, 0x30},
      {"store 7 and argument 13", true, 7, {"13"}, 0x1E, 0x1F, 0x70, 0x0F, 0x30},
      {"two arguments are ignored", true, 13, {"4", "5"}, 0x1E, 0x1F, 0x70, 0x1F, 0x30},
      {"two bad arguments are ignored", true, 13, {"x", "99"}, 0x1E, 0x1F, 0x70, 0x1F, 0x30},
      {"store scheme above 18", true, 200, {}, 0x6E, 0x6F, 0x40, 0x1F, 0x30},
      {"only the first 6 characters count", true, 13, {"0000017"}, 0x07, 0x0C, 0x80, 0x1F, 0x30},
      {"leading plus", true, 13, {"+5"}, 0x0F, 0x0E, 0x4F, 0x1F, 0x30},
      {"monochrome uses scheme 0", false, 13, {}, 0x07, 0x0E, 0x70, 0x0F, 0x70},
      {"argument on monochrome", false, 13, {"4"}, 0x07, 0x0F, 0x1E, 0x0F, 0x70},
  };
  for (const SchemeCase& c : cases) {
    test::StoreImage image({.colour_scheme = c.store_scheme});
    const ManualStore store = image.store();
    test::ScriptedPlatform platform({}, c.colour_display);
    ScreenState s;
    detect_display(s, platform);
    ASSERT_TRUE(choose_initial_scheme(s, store, c.arguments)) << c.name;
    EXPECT_EQ(s.normal_attr, c.normal) << c.name;
    EXPECT_EQ(s.emphasis_attr, c.emphasis) << c.name;
    EXPECT_EQ(s.status_attr, c.status) << c.name;
    EXPECT_EQ(s.prompt_attr, c.prompt) << c.name;
    EXPECT_EQ(s.highlight_attr, c.highlight) << c.name;
    // The store keeps its own number: 200 is still 200 although scheme 18 was applied.
    EXPECT_EQ(store.colour_scheme(), c.store_scheme) << c.name;
  }
}

// A monochrome display does not excuse a bad argument, so each one is tried on both kinds.
// "1234567" fails although it is cut to six characters, because 123456 is still above 18. A sign
// needs a digit after it, and blanks are not skipped.
TEST(ChooseInitialScheme, AnythingButOneNumberFrom0To18EndsTheProgram) {
  const char* bad[] = {"19", "-1", "x", "", "18abc", "1234567", " 4", "4 ", "+", "-"};
  for (const char* argument : bad) {
    test::StoreImage image({});
    const ManualStore store = image.store();
    for (const bool colour : {true, false}) {
      test::ScriptedPlatform platform({}, colour);
      ScreenState s;
      detect_display(s, platform);
      const std::vector<std::string> arguments{argument};
      EXPECT_FALSE(choose_initial_scheme(s, store, arguments)) << '"' << argument << '"';
    }
  }
  EXPECT_EQ(invalid_colour_text(), "\nValid colours 0..18\n");
}

TEST(DetectDisplay, AColourTerminalIsTheEgaVgaKind) {
  ScreenState s;
  detect_display(s, test::ScriptedPlatform({}, true));
  // The plain numbers 3 and 1 pin the values behind the named display kinds.
  EXPECT_EQ(s.display_kind, 3);
  EXPECT_FALSE(s.monochrome());
  detect_display(s, test::ScriptedPlatform({}, false));
  EXPECT_EQ(s.display_kind, 1);
  EXPECT_TRUE(s.monochrome());
}

// Out-of-range numbers are brought down to 18 here, whereas 19 as an argument is refused.
TEST(ApplyColourScheme, SchemesAbove18GiveScheme18) {
  for (const int k : {18, 19, 255}) {
    ScreenState s;
    apply_colour_scheme(s, k);
    EXPECT_EQ(s.normal_attr, 0x6E) << k;
    EXPECT_EQ(s.emphasis_attr, 0x6F) << k;
    EXPECT_EQ(s.status_attr, 0x40) << k;
  }
}

}  // namespace
}  // namespace tsc::viewer
