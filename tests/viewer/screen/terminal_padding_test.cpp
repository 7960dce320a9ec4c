/*
 * Checks that terminfo delay marks such as $<2> are cut from a string and all other bytes stay.
 */
#include "viewer/screen/terminal_padding.h"

#include <gtest/gtest.h>

namespace tsc::viewer {
namespace {

TEST(TerminalPadding, StripPaddingKeepsTheSequenceWithoutItsDelays) {
  EXPECT_EQ(strip_padding("\x1b[?1049l"), "\x1b[?1049l");
  EXPECT_EQ(strip_padding("\x1b[m\x0f$<2>"), "\x1b[m\x0f");
  EXPECT_EQ(strip_padding("$<5*/>\x1b[H$<10>x"), "\x1b[Hx");
  // A dollar sign without a following < starts no delay, so it is kept.
  EXPECT_EQ(strip_padding("cost $5"), "cost $5");
}

}  // namespace
}  // namespace tsc::viewer
