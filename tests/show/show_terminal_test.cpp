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
#include "support/wait_until.h"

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

// "line 1" to "line 30", each after `code`: more than a screenful.
std::string thirty_lines(const std::string& code = "") {
  std::string file;
  for (int i = 1; i <= 30; ++i) file += code + "line " + std::to_string(i) + "\r\n";
  return file;
}

std::string trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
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
  dir.write("CALLERS.BBS", thirty_lines());
  TmuxSession tmux(show_then_report(), dir.path(), 80, 25);
  ASSERT_TRUE(tmux.wait_for_text("-- more --"));
  std::vector<std::string> rows = tmux.capture_text();
  EXPECT_EQ(trimmed(rows[0]), "line 1");
  EXPECT_EQ(trimmed(rows[23]), "line 24");
  EXPECT_EQ(rows[24].rfind("-- more --", 0), 0u);
  answer_prompt(tmux, "Space");
  ASSERT_TRUE(tmux.wait_for_text("STATUS 0"));
  rows = tmux.capture_text();
  int last = -1;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (trimmed(rows[r]) == "line 30") last = static_cast<int>(r);
    EXPECT_EQ(rows[r].find("more"), std::string::npos) << rows[r];
  }
  EXPECT_GE(last, 0);
}

// Where the file writes nothing the board shows black: in a window wider than
// the board's screen, every row written is black to column 80 and nothing is
// written beyond it, and the shell goes on in its own colours.
TEST(ShowTerminal, TheRowsWrittenAreTheBoardsBlackToColumn80Only) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  dir.write("CALLERS.BBS", "@CLS@Hello\r\n@1F@blue\r\n\r\n@0E@end");
  // The shell stays: tmux moves a dead pane's rows.
  TmuxSession tmux(show_then_report() + "; exec sleep 30", dir.path(), 100, 30);
  ASSERT_TRUE(tmux.wait_for_text("STATUS 0"));
  const Screen screen = tmux.capture();
  const int text_length[] = {5, 4, 0, 3};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(screen.listed.at(row), 80) << "row " << row + 1;
    for (int col = text_length[row]; col < 80; ++col) {
      EXPECT_EQ(screen.at(col, row).bg, 0) << "row " << row + 1 << " column " << col + 1;
      if (screen.at(col, row).bg != 0) break;
    }
  }
  EXPECT_EQ(screen.at(0, 1).bg, 4);
  const int after = row_with(screen, "AFTER");
  ASSERT_GT(after, 3);
  for (int col = 0; col < 100; ++col) EXPECT_EQ(screen.at(col, after).bg, -1) << col + 1;
}

// A locale without the board's glyphs gets look-alikes, not UTF-8 bytes.
TEST(ShowTerminal, APlainLocaleGetsTheFramesAsPlusMinusAndBars) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  dir.write("CALLERS.BBS", test::callers_file(test::example_caller_rows(), "Hello"));
  TmuxSession tmux(show_then_report(), dir.path(), 80, 30, "xterm-256color",
                   {"LANG=C", "LC_ALL=C"});
  ASSERT_TRUE(tmux.wait_for_text("-- more --"));
  const Screen screen = tmux.capture();
  const int title = row_with(screen, "TALLYSCROLL");
  ASSERT_GE(title, 1);
  EXPECT_EQ(screen.at(0, title - 1).ch, "+");
  EXPECT_EQ(screen.at(1, title - 1).ch, "-");
  EXPECT_EQ(screen.at(0, title).ch, "|");
  answer_prompt(tmux, "Enter");
  EXPECT_TRUE(tmux.wait_for_text("STATUS 0"));
}

// Job control at "-- more --": tsc-show started at the prompt of an
// interactive shell with job control (dash as "sh -i" in tmux). Ctrl+Z gives
// the shell its terminal in its own modes, without the prompt; fg takes the
// keyboard again, draws the prompt anew, and one key (not only Enter) goes on.
TEST(ShowTerminal, CtrlZAtThePromptAndFgGoOnAtOneKey) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  dir.write("long.bbs", thirty_lines("@1E@"));
  TmuxSession tmux("PS1='ready$ ' exec sh -i", dir.path(), 80, 25, "xterm-256color");
  ASSERT_TRUE(tmux.wait_for_text("ready$"));
  auto type = [&](const std::string& command) {
    tmux.send_text(command);
    tmux.send_keys({"Enter"});
  };
  // The shell goes on with a list's next command when a job stops: the
  // status is asked after fg.
  type("stty -a > before.txt; " + tsc::test::bin_path("tsc-show") + " long.bbs");
  ASSERT_TRUE(tmux.wait_for_text("-- more --"));
  answer_prompt(tmux, "C-z");
  ASSERT_TRUE(tmux.wait_for_text("Stopped"));
  type("stty -a > stopped.txt; echo SHELL-$((6*7))");
  ASSERT_TRUE(tmux.wait_for_text("SHELL-42"));
  EXPECT_EQ(tsc::test::read_file(dir.path() + "/stopped.txt"),
            tsc::test::read_file(dir.path() + "/before.txt"));
  EXPECT_EQ(row_with(tmux.capture(), "-- more --"), -1);
  const Screen stopped = tmux.capture();
  const int answer = row_with(stopped, "SHELL-42");
  EXPECT_EQ(stopped.at(0, answer).fg, -1);
  EXPECT_EQ(stopped.at(0, answer).bg, -1);

  type("fg; echo \"STATUS $?\"; stty -a > after.txt");
  ASSERT_TRUE(tmux.wait_for_text("-- more --"));
  const Screen continued = tmux.capture();
  EXPECT_GT(row_with(continued, "-- more --"), row_with(continued, "SHELL-42"));
  answer_prompt(tmux, "x");
  ASSERT_TRUE(tmux.wait_for_text("STATUS 0"));
  EXPECT_GE(row_with(tmux.capture(), "line 30"), 0);
  ASSERT_TRUE(tsc::test::wait_until(10, [&] { return dir.exists("after.txt"); }));
  EXPECT_EQ(tsc::test::read_file(dir.path() + "/after.txt"),
            tsc::test::read_file(dir.path() + "/before.txt"));
}

}  // namespace
}  // namespace tsc::show
