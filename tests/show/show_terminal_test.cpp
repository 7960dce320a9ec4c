// tsc-show in a real terminal: the board's colours, the wait for a key, and
// the terminal left as it was found, also after Ctrl-C.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "show/callers_file.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace tsc::show {
namespace {

using tsc::test::Screen;
using tsc::test::TempDir;
using tsc::test::TmuxSession;

// A shell line that writes a line of its own, runs tsc-show on CALLERS.BBS and
// then tells what it saw:
// the exit status, and whether the keyboard mode is what it was before.
std::string show_then_report(const std::string& options = "") {
  return "trap 'echo INTERRUPTED' INT; echo BEFORE; before=$(stty -g); " +
         tsc::test::bin_path("tsc-show") + " --date 11/02/26 " + options +
         " CALLERS.BBS; status=$?; after=$(stty -g); "
         "[ \"$before\" = \"$after\" ] && echo \"KEYBOARD SAME\"; echo \"STATUS $status\"; "
         "echo AFTER";
}

// A key for the "more" prompt. The wait empties the keyboard buffer a moment
// after the prompt appears, so that a key already on its way is not taken as
// the answer: a key sent at once would be dropped.
void answer_prompt(TmuxSession& tmux, const std::string& key) {
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  tmux.send_keys({key});
}

// The row holding `text`, or -1.
int row_with(const Screen& screen, const std::string& text) {
  for (std::size_t r = 0; r < screen.rows.size(); ++r) {
    if (screen.row_text(static_cast<int>(r)).find(text) != std::string::npos) {
      return static_cast<int>(r);
    }
  }
  return -1;
}

TEST(ShowTerminal, TheListInTheBoardsColoursThenAWaitForAKey) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  dir.write("CALLERS.BBS", test::callers_file(test::example_caller_rows(), "Hello"));
  TmuxSession tmux(show_then_report(), dir.path(), 80, 30);
  ASSERT_TRUE(tmux.wait_for_text("-- more --"));
  Screen screen = tmux.capture();
  int john = row_with(screen, "JOHN SMITH");
  int mary = row_with(screen, "MARY JONES");
  int title = row_with(screen, "TALLYSCROLL");
  ASSERT_GE(john, 0);
  ASSERT_GE(mary, 0);
  ASSERT_GE(title, 1);
  // The clear at the top of the file cleared the screen, as the board clears
  // the caller's: what the terminal showed before is gone, the list starts
  // at the top.
  EXPECT_EQ(row_with(screen, "BEFORE"), -1);
  EXPECT_EQ(row_with(screen, "Hello"), 0);
  // The top border: light grey on blue, its right corner black on blue.
  EXPECT_EQ(screen.at(0, title - 1).ch, "┌");
  EXPECT_EQ(screen.at(0, title - 1).fg, 7);
  EXPECT_EQ(screen.at(0, title - 1).bg, 4);
  EXPECT_EQ(screen.at(78, title - 1).ch, "┐");
  EXPECT_EQ(screen.at(78, title - 1).fg, 0);
  EXPECT_EQ(screen.at(78, title - 1).bg, 4);
  // A known caller's name in yellow, a new user's blinking in light cyan.
  EXPECT_EQ(screen.at(6, john).fg, 11);
  EXPECT_EQ(screen.at(6, john).bg, 0);
  EXPECT_FALSE(screen.at(6, john).blink);
  EXPECT_EQ(screen.at(6, mary).fg, 14);
  EXPECT_TRUE(screen.at(6, mary).blink);

  answer_prompt(tmux, "Enter");
  ASSERT_TRUE(tmux.wait_for_text("AFTER"));
  Screen after = tmux.capture();
  EXPECT_EQ(row_with(after, "-- more --"), -1);  // the prompt is gone again
  EXPECT_GE(row_with(after, "KEYBOARD SAME"), 0);
  EXPECT_GE(row_with(after, "STATUS 0"), 0);
  int after_row = row_with(after, "AFTER");
  EXPECT_EQ(after.at(0, after_row).fg, -1);  // colours reset at the end
  EXPECT_EQ(after.at(0, after_row).bg, -1);
}

TEST(ShowTerminal, CtrlCDuringTheWaitPutsTheTerminalBack) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  dir.write("CALLERS.BBS", test::callers_file(test::example_caller_rows(), ""));
  TmuxSession tmux(show_then_report(), dir.path(), 80, 30);
  ASSERT_TRUE(tmux.wait_for_text("-- more --"));
  tmux.send_keys({"C-c"});
  ASSERT_TRUE(tmux.wait_for_text("AFTER"));
  Screen after = tmux.capture();
  EXPECT_GE(row_with(after, "KEYBOARD SAME"), 0);
  EXPECT_GE(row_with(after, "STATUS 130"), 0);
  int after_row = row_with(after, "AFTER");
  EXPECT_EQ(after.at(0, after_row).fg, -1);
  EXPECT_EQ(after.at(0, after_row).bg, -1);
}

TEST(ShowTerminal, NoColorGivesPlainTextButStillWaits) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  dir.write("CALLERS.BBS", test::callers_file(test::example_caller_rows(), ""));
  TmuxSession tmux(show_then_report(), dir.path(), 80, 30, "xterm-256color", {"NO_COLOR=1"});
  ASSERT_TRUE(tmux.wait_for_text("-- more --"));
  Screen screen = tmux.capture();
  int john = row_with(screen, "JOHN SMITH");
  ASSERT_GE(john, 0);
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(screen.at(c, john).fg, -1) << c;
    EXPECT_EQ(screen.at(c, john).bg, -1) << c;
  }
  answer_prompt(tmux, "q");
  EXPECT_TRUE(tmux.wait_for_text("STATUS 0"));
}

TEST(ShowTerminal, ALongFileWaitsAfterEachScreenful) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  std::string file;
  for (int i = 1; i <= 30; ++i) file += "line " + std::to_string(i) + "\r\n";
  dir.write("CALLERS.BBS", file);
  TmuxSession tmux(show_then_report(), dir.path(), 80, 25);
  ASSERT_TRUE(tmux.wait_for_text("-- more --"));
  std::vector<std::string> rows = tmux.capture_text();
  EXPECT_EQ(rows[0], "line 1");
  EXPECT_EQ(rows[23], "line 24");
  EXPECT_EQ(rows[24].rfind("-- more --", 0), 0u);
  answer_prompt(tmux, "Space");
  ASSERT_TRUE(tmux.wait_for_text("STATUS 0"));
  rows = tmux.capture_text();
  int last = -1;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r] == "line 30") last = static_cast<int>(r);
    EXPECT_EQ(rows[r].find("more"), std::string::npos) << rows[r];
  }
  EXPECT_GE(last, 0);
}

}  // namespace
}  // namespace tsc::show
