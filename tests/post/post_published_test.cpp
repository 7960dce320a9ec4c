// The web page and the ANSI art that tsc-post writes of the list it has put
// on the screen: the real program on a scratch board (as the board's user,
// through setpriv, when the suite runs as root), held against what the real
// tsc-show writes for the same CALLERS.BBS; and a full web disk, a small
// tmpfs mounted in a mount namespace of the test's own (unshare, as root),
// which must keep the old page and cost the screen nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "post/board_layout.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace tsc::post::test {
namespace {

namespace fs = std::filesystem;
using tsc::test::RunResult;
using tsc::test::TempDir;

// A directory the board's user may write, outside the board's tree, as a
// web server's is.
void open_to_the_board(const TempDir& dir) {
  chmod(dir.path().c_str(), 0755);
  if (geteuid() == 0) chown(dir.path().c_str(), 65534, 65534);
}

TEST(PublishedFiles, AreTheBytesTscShowWritesForThatCallersBbs) {
  BoardLayout board;
  TempDir web;
  open_to_the_board(web);
  fs::create_directories(board.drive() + "/WWW");
  if (geteuid() == 0) chown((board.drive() + "/WWW").c_str(), 65534, 65534);
  // The page outside the board's tree, the art in it as the board names it.
  RunResult run = run_post(board, {board.drive_option(), "--html", web.file("callers.html"),
                                   "--refresh", "300", "--ansi", "C:\\WWW\\CALLERS.ANS"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());

  // tsc-show started in the board's directory runs as the board's user.
  TempDir shown;
  open_to_the_board(shown);
  tsc::test::RunOptions in_program;
  in_program.cwd = board.program_dir();
  RunResult show = tsc::test::run_program(tsc::test::bin_path("tsc-show"),
                                          {"--html", shown.file("page.html"), "--refresh", "300",
                                           "--ansi", shown.file("art.ans"), "CALLERS.BBS"},
                                          in_program);
  ASSERT_EQ(show.exit_code, 0) << show.err;
  EXPECT_NE(
      file_bytes(shown.file("page.html")).find("<meta http-equiv=\"refresh\" content=\"300\">"),
      std::string::npos);
  EXPECT_EQ(file_bytes(web.file("callers.html")), file_bytes(shown.file("page.html")));
  EXPECT_EQ(file_bytes(board.drive() + "/WWW/CALLERS.ANS"), file_bytes(shown.file("art.ans")));
}

TEST(PublishedFiles, OnlyAfterARunThatPutTheScreenInPlace) {
  BoardLayout board;
  TempDir web;
  open_to_the_board(web);
  web.write("callers.html", "the old page");
  write_bytes(board.program_dir() + "/BBSTSC.CFG", "2\r\n");
  RunResult failed = run_post(board, {board.drive_option(), "--html", web.file("callers.html")});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(file_bytes(web.file("callers.html")), "the old page");
  // With --marker and no mark, nothing is done, and -v says so.
  RunResult idle =
      run_post(board, {board.drive_option(), "--marker", "-v", "--html", web.file("callers.html")});
  EXPECT_EQ(idle.exit_code, 0) << idle.err;
  EXPECT_EQ(idle.out, "tsc-post: no call mark: nothing to do\n");
  EXPECT_EQ(file_bytes(web.file("callers.html")), "the old page");
}

// The web directory a tmpfs of 64 KiB, full to its last block; tsc-post runs
// in the namespace, as the board's user, and what the page and the directory
// hold afterwards is copied out before the namespace goes.
TEST(PublishedFiles, AFullDiskKeepsTheOldFileAndTheNewScreen) {
  TSC_SKIP_WITHOUT("unshare");
  if (geteuid() != 0) GTEST_SKIP() << "mounts a tmpfs in a namespace of its own; needs root";
  struct Case {
    const char* option;
    const char* name;
    const char* step;
  };
  for (const Case& c : {Case{"--html", "callers.html", "write the web page"},
                        Case{"--ansi", "callers.ans", "write the ANSI art"}}) {
    SCOPED_TRACE(c.option);
    BoardLayout board;
    TempDir web, out;
    open_to_the_board(web);
    const std::string page = web.file(c.name);
    const std::vector<std::string> post = as_board_user({board.drive_option(), c.option, page});
    std::vector<std::string> args = {
        "--mount",
        "sh",
        "-c",
        "web=$1 out=$2 name=$3; shift 3\n"
        "mount -t tmpfs -o size=64k,mode=0755,uid=65534,gid=65534 tmpfs \"$web\" || exit 90\n"
        "printf 'the old file' >\"$web/$name\" && chown 65534:65534 \"$web/$name\"\n"
        "dd if=/dev/zero of=\"$web/filler\" bs=4096 2>/dev/null\n"
        "\"$@\"; status=$?\n"
        "cat \"$web/$name\" >\"$out/after\"; ls -A \"$web\" >\"$out/entries\"\n"
        "exit $status",
        "full-disk",
        web.path(),
        out.path(),
        c.name};
    args.insert(args.end(), post.begin(), post.end());
    tsc::test::RunOptions options;
    options.cwd = board.program_dir();
    RunResult run = tsc::test::run_program(tsc::test::find_on_path("unshare"), args, options);
    if (run.exit_code == 90 || run.err.find("unshare failed") != std::string::npos) {
      GTEST_SKIP() << "no tmpfs in a mount namespace here: " << run.err;
    }
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.err,
              "tsc-post: " + std::string(c.step) + ": " + page + ": No space left on device\n");
    EXPECT_EQ(file_bytes(out.file("after")), "the old file");
    EXPECT_EQ(file_bytes(out.file("entries")), std::string(c.name) + "\nfiller\n");
    EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
  }
}

}  // namespace
}  // namespace tsc::post::test
