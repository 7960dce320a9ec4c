// Faults at the terminal, in a real one: each program is started by a shell in
// a private tmux server (80x25, xterm-256color), and the shell's own line and
// modes are read back after the program has ended.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"
#include "support/wait_until.h"

namespace tsc::test {
namespace {

bool screen_holds(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

struct KeyWaitCase {
  std::string name;
  std::string command;  // run in the scratch directory
  std::string prompt;   // what stands on the screen while the key is awaited
};

TEST(KeyWaitTerminal, AnArrowKeyIsTakenWholeAndTheShellLineAfterwardsIsClean) {
  TSC_SKIP_WITHOUT("tmux");
  const KeyWaitCase cases[] = {
      // No activity log: the stop waits for a key.
      {"bbstsc2", bin_path("bbstsc2"), "Hit any key to return to system"},
      {"tsc-show", bin_path("tsc-show") + " long.bbs", "-- more --"},
  };
  for (const KeyWaitCase& c : cases) {
    TempDir dir;
    dir.write("BBSTSC.CFG", "OFF\r\n 0 \r\nWelcome\r\n");
    dir.write("long.bbs", numbered_lines(30));
    TmuxSession t("sleep 0.5; " + c.command +
                      "; echo \"status $?\"; IFS= read -r line; echo \"typed [$line]\"; sleep 30",
                  dir.path());
    ASSERT_TRUE(t.wait_for_text(c.prompt)) << c.name;
    // The key wait empties the keyboard buffer a moment after it starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    t.send_keys({"Up"});
    ASSERT_TRUE(t.wait_for_text("status ")) << c.name;
    t.send_text("ok");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("typed [")) << c.name;
    EXPECT_TRUE(screen_holds(t.capture_text(), "typed [ok]")) << c.name;
  }
}

TEST(LastResortTerminal, AnUncaughtFailureInTscShowGivesTheTerminalBackFirst) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  dir.write("long.bbs", "@1E@" + numbered_lines(30));
  // The test build's key wait fails with bad_alloc while the keyboard is in
  // its key-at-a-time mode.
  TmuxSession t("sleep 0.5; " + test_bin_path("tsc-show-failing-key-wait") +
                    " long.bbs; echo \"status $?\"; stty -a | tr ' ;' '\\n\\n' | "
                    "grep -x -e icanon -e -icanon -e echo -e -echo | tr '\\n' ' '; "
                    "echo modes; sleep 30",
                dir.path());
  ASSERT_TRUE(t.wait_for_text("status "));
  ASSERT_TRUE(t.wait_for_text("modes"));
  std::vector<std::string> rows = t.capture_text();
  EXPECT_TRUE(screen_holds(rows, "tsc-show: internal failure: std::bad_alloc"));
  EXPECT_TRUE(screen_holds(rows, "status 70"));
  EXPECT_TRUE(screen_holds(rows, "icanon echo modes"));
  // What the shell writes afterwards is in the terminal's own colours.
  Screen s = t.capture();
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    if (s.row_text(static_cast<int>(r)).find("status 70") == 0) {
      EXPECT_EQ(s.at(0, static_cast<int>(r)).fg, -1);
      EXPECT_EQ(s.at(0, static_cast<int>(r)).bg, -1);
    }
  }
}

// Types one answer once the question is on the screen.
void answer(TmuxSession& t, const std::string& shown, const std::string& typed) {
  ASSERT_TRUE(t.wait_for_text(shown)) << shown;
  t.send_text(typed);
  t.send_keys({"Enter"});
}

TEST(TypedAnswersTerminal, UTF8TypingIsStoredAsCodePage437AndTheUnshowableAsAQuestionMark) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t("sleep 0.5; " + bin_path("tsc-cfg") + "; echo \"status $?\"; sleep 30", dir.path(),
                80, 25, "xterm-256color", {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
  answer(t, "Select (1-2) ? ", "1");
  answer(t, "Example: Welcome to", "Caf\u00e9 Z\u00fcrich");
  // The euro sign has no code page 437 glyph.
  answer(t, "Example: I:\\WC4X", "D:\\BBS \u20ac");
  ASSERT_TRUE(t.wait_for_text("(BBSTSC2.EXE)"));
  std::vector<std::string> rows = t.capture_text();
  EXPECT_TRUE(screen_holds(rows, "? Caf\u00e9 Z\u00fcrich"));
  EXPECT_TRUE(screen_holds(rows, "? D:\\BBS ?"));
  EXPECT_FALSE(screen_holds(rows, "\u20ac"));
  answer(t, "(BBSTSC2.EXE)", "D:\\TSC");
  answer(t, "HELLO8.BBS", "D:\\HELLO9.BBS");
  ASSERT_TRUE(t.wait_for_text("status 0"));
  EXPECT_EQ(dir.read("BBSTSC.CFG"), "ON\r\n 0 \r\nCaf\x82 Z\x81rich\r\n");
  EXPECT_EQ(dir.read("POSTCALL.BAT").rfind("CD D:\\TSC\r\ncopy D:\\BBS ?\\activity.1 D:", 0), 0u);
}

TEST(ClosedStreamsTerminal, TscDocStartedWithoutStandardErrorHasDevNullThere) {
  TSC_SKIP_WITHOUT("tmux");
  // The viewer needs the terminal on standard input and output; standard
  // error closed is the case left to check, on the running program's own
  // descriptor table.
  TempDir dir;
  TmuxSession t("sleep 0.5; sh -c 'echo $$ > pid; exec " + bin_path("tsc-doc") + " 2>&-'; sleep 30",
                dir.path());
  std::string target;
  wait_until(10, [&] {
    std::string pid;
    if (dir.exists("pid")) pid = dir.read("pid");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    // The descriptors are set before the viewer takes the screen, so they are
    // looked at only once it has: while the program is still being loaded, the
    // free descriptor 2 briefly holds one of its libraries.
    const std::vector<std::string> rows = t.capture_text();
    if (pid.empty() || rows.size() <= 1 || rows[0].empty()) return false;
    char buf[256];
    const ssize_t n = readlink(("/proc/" + pid + "/fd/2").c_str(), buf, sizeof buf - 1);
    if (n <= 0) return false;
    target.assign(buf, static_cast<std::size_t>(n));
    return true;
  });
  EXPECT_EQ(target, "/dev/null");
  t.send_keys({"Escape"});
}

}  // namespace
}  // namespace tsc::test
