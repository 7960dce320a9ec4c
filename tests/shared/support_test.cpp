// The test helpers are code too: a broken capture parser would pass wrong screens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace tsc::test {
namespace {

TEST(Support, RunProgramPassesInputAndCapturesBothStreams) {
  TempDir dir;
  RunOptions o;
  o.cwd = dir.path();
  o.input = "hello\n";
  // cat copies until its input ends, so the child must be given an end of input before pwd can
  // run.
  RunResult r = run_program("/bin/sh", {"-c", "cat; echo oops >&2; pwd; exit 3"}, o);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "hello\n" + dir.path() + "\n");
  EXPECT_EQ(r.err, "oops\n");
}

// A checkout in root's own home (0700) is out of reach of the tests' other
// user: what it is to run is copied where that user can run it.
TEST(Support, AProgramOutOfReachOfNobodyIsRunFromACopy) {
  if (geteuid() != 0) GTEST_SKIP() << "runs a program as nobody; the suite does not run as root";
  TempDir home;
  ASSERT_EQ(chmod(home.path().c_str(), 0700), 0);
  home.write("say", "#!/bin/sh\necho \"run by $(id -u)\" >&2\n");
  ASSERT_EQ(chmod(home.file("say").c_str(), 0755), 0);
  const std::string copy = runnable_for(65534, home.file("say"));
  EXPECT_NE(copy, home.file("say"));
  EXPECT_EQ(runnable_for(65534, "/bin/sh"), "/bin/sh");
  TempDir out;
  ASSERT_EQ(chmod(out.path().c_str(), 0777), 0);
  FaultRun run;
  run.program = home.file("say");
  run.as_nobody = true;
  run.error_file = out.file("said");
  EXPECT_EQ(run_with_streams(run), 0);
  EXPECT_EQ(out.read("said"), "run by 65534\n");
}

TEST(Support, ParseCaptureKeepsColoursPerCell) {
  Screen s = parse_capture("\x1b[44m\x1b[93mA\x1b[0mb\n\xe2\x94\x82\n", 3);
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.at(0, 0).ch, "A");
  EXPECT_EQ(s.at(0, 0).fg, 11);
  EXPECT_EQ(s.at(0, 0).bg, 4);
  EXPECT_EQ(s.at(1, 0).fg, -1);
  EXPECT_EQ(s.at(0, 1).ch, "\u2502");
  EXPECT_EQ(s.row_text(0), "Ab ");
  EXPECT_EQ(s.listed, (std::vector<int>{2, 1}));
}

TEST(Support, TmuxRunsAProgramInARealTerminal) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t("printf 'ready\\n'; read x; printf 'got %s\\n' \"$x\"", dir.path(), 40, 10);
  // Typing starts only once the program has shown its first line.
  ASSERT_TRUE(t.wait_for_text("ready"));
  t.send_text("abc");
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for_exit());
  EXPECT_EQ(t.exit_status(), 0);
  EXPECT_TRUE(t.wait_for_text("got abc"));
}

}  // namespace
}  // namespace tsc::test
