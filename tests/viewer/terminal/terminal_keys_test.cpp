// Keys pressed in a real terminal (tmux) reach the viewer as the PC keys: the
// terminal's own key descriptions are looked up, Esc sequences and Alt decoded.
// The probe runs in a tmux window with TERM set to each terminal type.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace tsc::test {
namespace {

struct KeyCase {
  const char* tmux_key;
  const char* shown;
};

// Presses each key in turn and waits for the probe to show it.
void press(TmuxSession& t, int& n, std::span<const KeyCase> cases) {
  for (const KeyCase& c : cases) {
    t.send_keys({c.tmux_key});
    const std::string expected = "#" + std::to_string(++n) + " key " + c.shown;
    EXPECT_TRUE(t.wait_for_text(expected, std::chrono::seconds(3)))
        << c.tmux_key << ": wanted " << expected << ", row 1 is " << t.capture_text().at(0);
  }
}

void press_all(const std::string& term) {
  TempDir dir;
  TmuxSession t(test_bin_path("terminal_key_probe"), dir.path(), 80, 25, term, {"LANG=C.UTF-8"});
  ASSERT_TRUE(t.wait_for_text("ready"));
  const KeyCase cases[] = {
      {"Up", "48 ext"},         {"Down", "50 ext"},     {"Left", "4B ext"},  {"Right", "4D ext"},
      {"PageUp", "49 ext"},     {"PageDown", "51 ext"}, {"Home", "47 ext"},  {"End", "4F ext"},
      {"IC", "52 ext"},         {"DC", "53 ext"},       {"BTab", "0F ext"},  {"C-PageUp", "84 ext"},
      {"C-PageDown", "76 ext"}, {"C-Home", "77 ext"},   {"C-End", "75 ext"}, {"C-Left", "73 ext"},
      {"C-Right", "74 ext"},    {"F1", "3B ext"},       {"F10", "44 ext"},   {"F11", "85 ext"},
      {"F12", "86 ext"},        {"S-F1", "54 ext"},     {"C-F1", "5E ext"},  {"M-F1", "68 ext"},
      {"S-F12", "88 ext"},      {"C-F12", "8A ext"},    {"M-F12", "8C ext"}, {"M-c", "2E ext"},
      {"M-q", "10 ext"},        {"M-1", "78 ext"},      {"Enter", "0D ord"}, {"Escape", "1B ord"},
      {"BSpace", "08 ord"},     {"Tab", "09 ord"},      {"C-a", "01 ord"},   {"Q", "51 ord"},
  };
  int n = 0;
  press(t, n, cases);
  // A character typed in UTF-8 becomes its code page 437 byte; one with the
  // meta bit and no such glyph (Alt+C as xterm sends it by default) is Alt
  // with the character below it.
  t.send_text("\u00e9");
  EXPECT_TRUE(t.wait_for_text("#" + std::to_string(++n) + " key 82 ord"));
  t.send_text("\u00e3");
  EXPECT_TRUE(t.wait_for_text("#" + std::to_string(++n) + " key 2E ext"));
  t.send_keys({"q"});
  EXPECT_TRUE(t.wait_for_exit());
}

TEST(TerminalKeys, EveryPagerKeyArrivesAsItsPcKey) {
  TSC_SKIP_WITHOUT("tmux");
  press_all("tmux-256color");
}

// The keypad in application mode, as tmux sends its keys there (Esc O w for
// 7, ...): each as the key it carries on a PC keypad with Num Lock off, its
// signs and Enter as themselves.
TEST(TerminalKeys, KeypadKeysArriveAsTheirLabels) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t(test_bin_path("terminal_key_probe"), dir.path(), 80, 25, "tmux-256color",
                {"LANG=C.UTF-8"});
  ASSERT_TRUE(t.wait_for_text("ready"));
  const KeyCase cases[] = {
      {"KP7", "47 ext"}, {"KP8", "48 ext"}, {"KP9", "49 ext"},     {"KP4", "4B ext"},
      {"KP6", "4D ext"}, {"KP1", "4F ext"}, {"KP2", "50 ext"},     {"KP3", "51 ext"},
      {"KP0", "52 ext"}, {"KP.", "53 ext"}, {"KPEnter", "0D ord"}, {"KP+", "2B ord"},
      {"KP/", "2F ord"},
  };
  int n = 0;
  press(t, n, cases);
  t.send_keys({"q"});
  EXPECT_TRUE(t.wait_for_exit());
}

// A terminal description without the modified keys: the decoder reads their
// sequences itself.
TEST(TerminalKeys, ModifiedKeysAlsoWhereTheTerminalDescriptionLacksThem) {
  TSC_SKIP_WITHOUT("tmux");
  press_all("screen");
}

// Descriptions that name Shift+Tab (the Linux console's ESC [ Z), Home and End
// (vt220's ESC [ 1 ~ and ESC [ 4 ~, its Find and Select) in ways a terminal
// library's own key table leaves without a key.
TEST(TerminalKeys, KeysTheirDescriptionsNameOddlyAlsoArrive) {
  TSC_SKIP_WITHOUT("tmux");
  press_all("linux");
  press_all("vt220");
}

}  // namespace
}  // namespace tsc::test
