// The real program in a real terminal: the progress screen in its colours on
// the run's own screen, and the user's screen back as it was afterwards; and
// into a pipe, the same rows as the board's own bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "generator_test_support.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace tsc::generator {
namespace {

using test::kConfig;
using tsc::test::Screen;
using tsc::test::TempDir;
using tsc::test::TmuxSession;

const std::vector<std::string> kUtf8 = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};

// The program as the board's batch file starts it, then its exit status.
// (tmux drops what a pane shows in its first moments and in the moments
// before it closes, hence the pauses.)
std::string command_in_shell() {
  return "sleep 0.5; " + tsc::test::bin_path("bbstsc2") + "; echo \"exit status $?\"; sleep 5";
}

bool screen_holds(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

// Into a pipe the progress rows are the same lines without escape sequences:
// the shade as its glyph where the locale, as the environment names it, is
// UTF-8, else as the board's byte 0xB2.
TEST(GeneratorTerminal, IntoAPipeTheShadeIsAGlyphOnlyUnderAUtf8Locale) {
  struct Case {
    std::vector<std::string> env;
    bool glyph;
  };
  const Case cases[] = {
      {{"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"}, true},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=en_US.utf8"}, true},
      {{"LC_ALL=", "LC_CTYPE=de_DE.UTF-8@euro", "LANG=C"}, true},
      {{"LC_ALL=C", "LC_CTYPE=", "LANG=C.UTF-8"}, false},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=POSIX"}, false},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=en_US"}, false},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=en_US.ISO-8859-1"}, false},
      {{"LC_ALL=", "LC_CTYPE=", "LANG="}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env[0] + " " + c.env[1] + " " + c.env[2]);
    TempDir dir;
    dir.write("ACTIVITY.1", test::dos_text(test::example_log_lines()));
    dir.write("BBSTSC.CFG", kConfig);
    tsc::test::RunOptions options;
    options.cwd = dir.path();
    options.env = c.env;
    const tsc::test::RunResult run =
        tsc::test::run_program(tsc::test::bin_path("bbstsc2"), {}, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string shade;
    for (int i = 0; i < 79; ++i) shade += c.glyph ? "\u2593" : "\xB2";
    EXPECT_EQ(run.out.rfind("\n" + shade + "\n", 0), 0u) << run.out.substr(0, 200);
    EXPECT_EQ(run.out.find("\x1b"), std::string::npos);
  }
}

TEST(GeneratorTerminal, AStopWaitsForAKeyBelowTheColouredProgressRows) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  dir.write("ACTIVITY.1", test::dos_text(test::example_log_lines()));
  dir.write("BBSTSC.CFG", kConfig);
  ASSERT_EQ(symlink("/dev/full", dir.file("CALLERS.BBS").c_str()), 0);
  TmuxSession t(command_in_shell(), dir.path(), 80, 25, "xterm-256color", kUtf8);
  ASSERT_TRUE(t.wait_for_text("Hit any key to return to system"));
  Screen s = t.capture();
  // The run's own screen, cleared: row 1 of the progress screen is the top row.
  EXPECT_EQ(s.row_text(1).substr(0, 3), "\u2593");
  EXPECT_EQ(s.at(0, 1).fg, 13);  // light magenta shade
  EXPECT_NE(s.row_text(3).find("BBS TALLYSCROLL v2.0 for WILDCAT 4.x BBS"), std::string::npos);
  EXPECT_EQ(s.at(20, 3).fg, 11);  // yellow
  EXPECT_EQ(s.at(40, 5).fg, 5);   // magenta banner line
  EXPECT_EQ(s.at(40, 7).fg, 14);  // light cyan banner line
  EXPECT_NE(s.row_text(11).find("Reading Activity log."), std::string::npos);
  EXPECT_EQ(s.at(29, 11).fg, 10);  // light green
  EXPECT_EQ(s.row_text(17).find("DONE!  :-)"), 35u);
  EXPECT_EQ(s.at(35, 17).fg, 15);  // white
  EXPECT_EQ(s.row_text(18).find("Disk full in module BBSTSC2  at address "), 0u);

  // The program empties the keyboard buffer a moment after its message.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  t.send_keys({"x"});
  ASSERT_TRUE(t.wait_for_text("exit status 255"));
  // The run's screen is gone; the message is said again on the user's own.
  std::vector<std::string> after = t.capture_text();
  EXPECT_TRUE(screen_holds(after, "Disk full in module BBSTSC2  at address "));
  EXPECT_FALSE(screen_holds(after, "TALLYSCROLL"));
}

TEST(GeneratorTerminal, ACompleteRunLeavesNoTraceOfItsScreen) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  dir.write("ACTIVITY.1", "");
  dir.write("BBSTSC.CFG", kConfig);
  TmuxSession t(command_in_shell(), dir.path(), 80, 25, "xterm-256color", kUtf8);
  ASSERT_TRUE(t.wait_for_text("exit status 0"));
  std::vector<std::string> after = t.capture_text();
  EXPECT_FALSE(screen_holds(after, "TALLYSCROLL"));
  EXPECT_FALSE(screen_holds(after, "DONE!"));
  EXPECT_EQ(dir.read("CALLERS.BBS").size(), 932u + 7);  // and "Welcome"
}

}  // namespace
}  // namespace tsc::generator
