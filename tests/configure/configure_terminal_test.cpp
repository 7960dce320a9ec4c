// The configuration program in a real 80x25 terminal: what the sysop sees, in
// colour, and the sysop's own screen given back afterwards, also after Ctrl-C.

#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace tsc::test {
namespace {

// Terminal colour numbers of the PC colours the screen uses.
constexpr int kTermLightMagenta = 13;
constexpr int kTermYellow = 11;
constexpr int kTermLightGreen = 10;

const std::string kAllCreated = "                          All config file created.";

bool starts_with(const std::string& row, const std::string& text) {
  return row.rfind(text, 0) == 0;
}

// The first row that holds the text, or -1.
int row_holding(const Screen& screen, const std::string& text) {
  for (std::size_t row = 0; row < screen.rows.size(); ++row) {
    if (screen.row_text(static_cast<int>(row)).find(text) != std::string::npos) {
      return static_cast<int>(row);
    }
  }
  return -1;
}

bool screen_holds(const Screen& screen, const std::string& text) {
  return row_holding(screen, text) >= 0;
}

// Types one answer once the question is on the screen.
void answer(TmuxSession& t, const std::string& shown, const std::string& typed) {
  ASSERT_TRUE(t.wait_for_text(shown)) << shown;
  if (!typed.empty()) t.send_text(typed);
  t.send_keys({"Enter"});
}

// The program run by a shell that reports its exit status and then stays, so the
// screen is read while the pane is alive (tmux scrolls a finished pane's screen
// to show its own notice).
std::string shell_running_program(const std::string& before, const std::string& after = "") {
  return before + bin_path("tsc-cfg") + "; echo \"status $?\"; " + after + "sleep 60";
}

TEST(ConfigureTerminal, TheDialogueInColourFromBannerToClosingMessage) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  // tmux keeps the run's screen readable after the end instead of switching back.
  TmuxSession t(shell_running_program("tmux set-option -w alternate-screen off; "), dir.path());
  ASSERT_TRUE(t.wait_for_text("Select (1-2) ? "));
  Screen s = t.capture();
  EXPECT_EQ(s.at(0, 1).ch, "\u2593");
  EXPECT_EQ(s.at(78, 1).ch, "\u2593");
  EXPECT_EQ(s.at(79, 1).ch, " ");
  EXPECT_EQ(s.at(0, 1).fg, kTermLightMagenta);
  EXPECT_EQ(s.row_text(3).substr(0, 78),
            "             BBS TALLYSCROLL v2.0 for WILDCAT 4.x BBS  Config Prog.           ");
  EXPECT_EQ(s.at(13, 3).fg, kTermYellow);
  EXPECT_EQ(s.at(13, 3).bg, 0);
  EXPECT_TRUE(
      starts_with(s.row_text(11), "SysOp Local Mode: OFF = Will list local logons as local."));
  EXPECT_EQ(s.at(0, 11).fg, kTermLightGreen);
  EXPECT_TRUE(starts_with(s.row_text(18), "Select (1-2) ? "));

  answer(t, "Select (1-2) ? ", "x");
  ASSERT_TRUE(t.wait_for_text("Redo from start"));
  s = t.capture();
  EXPECT_TRUE(starts_with(s.row_text(18), "Select (1-2) ? x"));
  // The typing is echoed in the question's colour.
  EXPECT_EQ(s.at(15, 18).fg, kTermLightGreen);
  EXPECT_EQ(s.row_text(19), "Redo from start" + std::string(65, ' '));
  EXPECT_EQ(s.row_text(20), "Select (1-2) ? " + std::string(65, ' '));

  answer(t, "Redo from start", "1");
  answer(t, "Example: Welcome to", "\"Open 24 hours, every day\"");
  answer(t, "Example: I:\\WC4X", "D:\\BBS");
  answer(t, "(BBSTSC2.EXE)", "D:\\BBS\\DOORS\\LIST");
  answer(t, "HELLO8.BBS", "D:\\BBS\\DISP\\HELLO9.BBS");
  ASSERT_TRUE(t.wait_for_text("status 0"));
  s = t.capture();
  EXPECT_EQ(s.at(0, 1).fg, kTermLightMagenta);
  EXPECT_TRUE(starts_with(s.row_text(3), "             BBS TALLYSCROLL"));
  EXPECT_TRUE(starts_with(s.row_text(11), kAllCreated)) << s.row_text(11);
  EXPECT_EQ(s.at(26, 11).fg, kTermLightMagenta);
  EXPECT_EQ(dir.read("BBSTSC.CFG"), std::string("ON\r\n 0 \r\nOpen 24 hours, every day\r\n"));
  EXPECT_EQ(dir.read("POSTCALL.BAT").size(), 132u);
}

TEST(ConfigureTerminal, ACompletedRunGivesBackTheScreenWithTheClosingMessage) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t(shell_running_program("printf 'shell line before\\n'; "), dir.path());
  answer(t, "Select (1-2) ? ", "2");
  for (const char* shown :
       {"Example: Welcome to", "Example: I:\\WC4X", "(BBSTSC2.EXE)", "HELLO8.BBS"})
    answer(t, shown, "");
  ASSERT_TRUE(t.wait_for_text("status 0"));
  std::vector<std::string> rows = t.capture_text();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "shell line before");
  EXPECT_EQ(rows[1], kAllCreated);
  EXPECT_EQ(rows[2], "status 0");
  EXPECT_EQ(dir.read("BBSTSC.CFG"), std::string("OFF\r\n 0 \r\n\r\n"));
}

TEST(ConfigureTerminal, AnswersAreTypedWithEchoAndLineEditingWhateverModeTheTerminalWasIn) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t(shell_running_program("stty -icanon -echo; ",
                                      "stty -a | tr ' ;' '\\n\\n' | grep -x -e -icanon -e -echo | "
                                      "tr '\\n' ' '; echo; "),
                dir.path());
  ASSERT_TRUE(t.wait_for_text("Select (1-2) ? "));
  // A typing slip put right with Backspace before Enter.
  t.send_text("3");
  t.send_keys({"BSpace"});
  t.send_text("1");
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("Select (1-2) ? 1"));
  for (const char* shown :
       {"Example: Welcome to", "Example: I:\\WC4X", "(BBSTSC2.EXE)", "HELLO8.BBS"})
    answer(t, shown, "");
  ASSERT_TRUE(t.wait_for_text("status 0"));
  // The terminal's own modes are back once the program has ended.
  EXPECT_TRUE(t.wait_for_text("-icanon -echo"));
  EXPECT_EQ(dir.read("BBSTSC.CFG").substr(0, 4), "ON\r\n");
}

TEST(ConfigureTerminal, CtrlCWhileTypingGivesBackTheModesTheTerminalWasIn) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t(shell_running_program("trap 'echo interrupted' INT; stty -icanon -echo; ",
                                      "stty -a | tr ' ;' '\\n\\n' | grep -x -e -icanon -e -echo | "
                                      "tr '\\n' ' '; echo modes; "),
                dir.path());
  ASSERT_TRUE(t.wait_for_text("Select (1-2) ? "));
  t.send_text("1");
  t.send_keys({"C-c"});
  ASSERT_TRUE(t.wait_for_text("status 130"));
  EXPECT_TRUE(t.wait_for_text("-icanon -echo modes"));
}

TEST(ConfigureTerminal, CtrlCLeavesTheShellScreenAndBothFilesAsTheyWere) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  dir.write("BBSTSC.CFG", "OFF\r\n 0 \r\nold\r\n");
  dir.write("POSTCALL.BAT", "CD old\r\n");
  TmuxSession t(
      shell_running_program("printf 'shell line before\\n'; trap 'echo interrupted' INT; "),
      dir.path());
  answer(t, "Select (1-2) ? ", "1");
  ASSERT_TRUE(t.wait_for_text("Example: Welcome to"));
  t.send_text("half a mess");
  t.send_keys({"C-c"});
  ASSERT_TRUE(t.wait_for_text("status 130"));
  Screen s = t.capture();
  EXPECT_EQ(s.row_text(0).substr(0, 17), "shell line before");
  EXPECT_FALSE(screen_holds(s, "TALLYSCROLL"));
  EXPECT_FALSE(screen_holds(s, "SysOp Local Mode"));
  EXPECT_FALSE(screen_holds(s, "half a mess"));
  // What the shell writes afterwards is in the terminal's own colours again.
  int status_row = row_holding(s, "status 130");
  ASSERT_GE(status_row, 0);
  EXPECT_EQ(s.at(0, status_row).fg, -1);
  EXPECT_EQ(dir.read("BBSTSC.CFG"), "OFF\r\n 0 \r\nold\r\n");
  EXPECT_EQ(dir.read("POSTCALL.BAT"), "CD old\r\n");
}

}  // namespace
}  // namespace tsc::test
