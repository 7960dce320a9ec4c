// tsc-post beside a board user who changes the board's tree under it, and run
// by the sysop as root. The real program on a scratch board (owned by uid
// 65534, the board's user), started by the tests' launcher: as the board's
// user through setpriv, or as root when the suite runs as root (as CI does).
// The links and swapped directories are real ones, planted as the board's user
// could plant them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "generator/generator_test_support.h"
#include "post/board_layout.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait_until.h"

namespace tsc::post::test {
namespace {

using tsc::test::RunResult;
using tsc::test::TempDir;

constexpr uid_t kBoardUser = 65534;

int lines_in(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Every entry of the tree whose owner is not the board's user.
std::vector<std::string> not_the_board_users(const std::string& tree) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(tree)) {
    struct stat st;
    if (lstat(e.path().c_str(), &st) == 0 && st.st_uid != kBoardUser) found.push_back(e.path());
  }
  return found;
}

// Temporary files of a run, anywhere on the board.
std::vector<std::string> temporary_files(const BoardLayout& board) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(board.drive())) {
    if (e.path().filename().string().front() == '.') found.push_back(e.path());
  }
  return found;
}

// ---- links and swapped directories ------------------------------------------

// Outside the board: a directory of root's, with a file of root's that a
// link planted in the board may try to have a root run read or write.
struct RootsOwn {
  RootsOwn() {
    // Open to the board's user to look at, as most of a system is.
    chmod(dir.path().c_str(), 0755);
    dir.write("HELLO9.BBS", kFile);
    dir.write("SECRET", kSecret);
    chmod(dir.file("SECRET").c_str(), 0600);
  }
  static constexpr const char* kFile = "root's own file\r\n";
  static constexpr const char* kSecret = "root's secret\r\n";
  TempDir dir;
};

struct HostileCase {
  const char* name;
  // Plants the links; returns what the run's one line names.
  std::function<std::string(const BoardLayout&, const RootsOwn&)> plant;
  std::vector<std::string> extra_args;
  const char* step;
  const char* reason;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

void planted_link(const std::string& target, const std::string& at) {
  std::filesystem::remove(at);
  std::filesystem::create_symlink(target, at);
  if (geteuid() == 0) lchown(at.c_str(), kBoardUser, kBoardUser);
}

class HostileBoard : public ::testing::TestWithParam<HostileCase> {
 protected:
  void run_and_check(bool as_root) {
    BoardLayout board;
    RootsOwn roots;
    const std::string named = GetParam().plant(board, roots);
    std::vector<std::string> args = {board.drive_option()};
    args.insert(args.end(), GetParam().extra_args.begin(), GetParam().extra_args.end());
    const RunResult run = as_root ? run_post_as_root(board, args) : run_post(board, args);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(lines_in(run.err), 1) << run.err;
    const std::string start = std::string("tsc-post: ") + GetParam().step + ": " + named + ": ";
    EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
    EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
    // Nothing of root's was written, and nothing of it was read into the board.
    EXPECT_EQ(file_bytes(roots.dir.file("HELLO9.BBS")), RootsOwn::kFile);
    EXPECT_EQ(file_bytes(roots.dir.file("SECRET")), RootsOwn::kSecret);
    for (const auto& e : std::filesystem::recursive_directory_iterator(board.drive())) {
      if (!e.is_symlink() && e.is_regular_file()) {
        EXPECT_EQ(file_bytes(e.path()).find("root's"), std::string::npos) << e.path();
      }
    }
  }
};

TEST_P(HostileBoard, AsTheBoardsUserNothingIsFollowedThroughTheLink) {
  run_and_check(false);
}

TEST_P(HostileBoard, AsRootNothingIsFollowedThroughTheLink) {
  if (geteuid() != 0) GTEST_SKIP() << "runs tsc-post as root; the suite does not run as root";
  run_and_check(true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileBoard,
    ::testing::Values(HostileCase{"screen_directory_swapped",
                                  [](const BoardLayout& b, const RootsOwn& r) {
                                    const std::string disp = b.drive() + "/BBS/DISP";
                                    std::filesystem::rename(disp, disp + ".OLD");
                                    planted_link(r.dir.path(), disp);
                                    return disp;
                                  },
                                  {},
                                  "install the screen",
                                  "symbolic link"},
                      HostileCase{"board_log_a_link",
                                  [](const BoardLayout& b, const RootsOwn& r) {
                                    planted_link(r.dir.file("SECRET"), b.log());
                                    return b.log();
                                  },
                                  {},
                                  "copy the log",
                                  "symbolic link"},
                      HostileCase{"callers_bbs_a_link",
                                  [](const BoardLayout& b, const RootsOwn& r) {
                                    planted_link(r.dir.file("HELLO9.BBS"),
                                                 b.program_dir() + "/CALLERS.BBS");
                                    return b.program_dir() + "/CALLERS.BBS";
                                  },
                                  {},
                                  "run the generator",
                                  "symbolic link"},
                      HostileCase{"log_copy_a_link",
                                  [](const BoardLayout& b, const RootsOwn& r) {
                                    planted_link(r.dir.file("HELLO9.BBS"),
                                                 b.program_dir() + "/ACTIVITY.1");
                                    return b.program_dir() + "/ACTIVITY.1";
                                  },
                                  {},
                                  "copy the log",
                                  "symbolic link"},
                      HostileCase{"json_file_a_link",
                                  [](const BoardLayout& b, const RootsOwn& r) {
                                    planted_link(r.dir.file("HELLO9.BBS"),
                                                 b.program_dir() + "/CALLS.JSN");
                                    return b.program_dir() + "/CALLS.JSN";
                                  },
                                  {"--json", "C:\\BBS\\TSC\\CALLS.JSN"},
                                  "write the JSON file",
                                  "symbolic link"},
                      HostileCase{"json_directory_swapped",
                                  [](const BoardLayout& b, const RootsOwn& r) {
                                    planted_link(r.dir.path(), b.board_dir() + "/WEB");
                                    // Named as the screen's swapped directory is.
                                    return b.board_dir() + "/WEB";
                                  },
                                  {"--json", "C:\\BBS\\WEB\\HELLO9.BBS"},
                                  "write the JSON file",
                                  "symbolic link"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- runs as root -----------------------------------------------------------

class RootRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "runs tsc-post as root; the suite does not run as root";
  }
  BoardLayout board;
};

TEST_F(RootRun, LeavesNothingTheBoardsUserCannotUse) {
  RunResult root = run_post_as_root(board, {board.drive_option(), "-v"});
  EXPECT_EQ(root.exit_code, 0) << root.err;
  EXPECT_NE(root.out.find("tsc-post: runs as "), std::string::npos) << root.out;
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
  EXPECT_EQ(not_the_board_users(board.drive()), std::vector<std::string>{});
  // And the board's own runs go on as before.
  board.add_call("LATE CALLER");
  RunResult after = run_post(board, {board.drive_option()});
  EXPECT_EQ(after.exit_code, 0) << after.err;
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
}

TEST_F(RootRun, FilesLeftByAnotherUserDoNotStopTheBoardsUser) {
  // What a root run of an earlier tsc-post left: the lock, the log's copy and
  // the display file, root's and read-only for everyone else.
  for (const char* name : {"TSC-POST.LCK", "ACTIVITY.1", "CALLERS.BBS"}) {
    const std::string path = board.program_dir() + "/" + name;
    write_bytes(path, "left by root");
    ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  }
  RunResult run = run_post(board, {board.drive_option()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
  EXPECT_EQ(file_bytes(board.program_dir() + "/ACTIVITY.1"), file_bytes(board.log()));
}

TEST_F(RootRun, AScreenWithoutItsOwnersWriteBitIsKept) {
  // A board that runs as root: nothing to become, and root may write
  // anything; the owner's write bit still keeps the screen.
  lchown(board.drive().c_str(), 0, 0);
  for (const auto& e : std::filesystem::recursive_directory_iterator(board.drive())) {
    lchown(e.path().c_str(), 0, 0);
  }
  chmod(board.screen().c_str(), 0444);
  RunResult run = run_post_as_root(board, {board.drive_option()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "tsc-post: install the screen: " + board.screen() +
                         ": is read-only (its owner's write bit is clear); it is kept as it is\n");
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
}

// ---- what tsc-post reads and writes -------------------------------------------

TEST(PostReads, ABoardLogThatIsAPipeIsRefusedAtOnce) {
  BoardLayout board;
  std::filesystem::remove(board.log());
  ASSERT_EQ(mkfifo(board.log().c_str(), 0644), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(board.log().c_str(), kBoardUser, kBoardUser), 0);
  }
  RunResult run = run_post(board, {board.drive_option()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "tsc-post: copy the log: " + board.log() +
                         ": is not a regular file (a pipe or a device); nothing is read\n");
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
}

// A screen that is the program directory's CALLERS.BBS, by its name or by a
// second name of the same file, is the generator's output itself.
TEST(PostWrites, AScreenThatIsCallersBbsSurvivesAFailedRunWhole) {
  for (bool hard_link : {false, true}) {
    BoardLayout board;
    const std::string callers = board.program_dir() + "/CALLERS.BBS";
    ASSERT_EQ(run_post(board, {board.drive_option()}).exit_code, 0);
    const std::string good = file_bytes(board.screen());
    std::vector<std::string> args = {board.drive_option()};
    if (hard_link) {
      std::filesystem::remove(board.screen());
      std::filesystem::create_hard_link(callers, board.screen());
    } else {
      args.push_back("--screen=" + callers);
    }
    const std::string screen = hard_link ? board.screen() : callers;
    // A configuration cut short stops the generator after it began CALLERS.BBS.
    write_bytes(board.program_dir() + "/BBSTSC.CFG", "2\r\n");
    RunResult failed = run_post(board, args);
    EXPECT_EQ(failed.exit_code, 1) << failed.err;
    EXPECT_EQ(file_bytes(screen), good) << (hard_link ? "hard link" : "same name");
    // With the configuration back, the run replaces it.
    write_bytes(board.program_dir() + "/BBSTSC.CFG", "OFF\r\n 0 \r\nNew message\r\n");
    RunResult run = run_post(board, args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(file_bytes(screen).find("New message"), std::string::npos);
    EXPECT_EQ(temporary_files(board), std::vector<std::string>{});
  }
}

// Written after the screen, as the files of the list are: the screen is in
// place, and the JSON file that does not fit stays as it was.
TEST(PostWrites, AJsonFileThatCannotBeWrittenWholeStaysAsItWas) {
  BoardLayout board;
  // A busy day: its JSON lines are longer than the log and the display file.
  std::string log = todays_log();
  for (int i = 0; i < 100; ++i) log = with_call(log, "CALLER " + std::to_string(i));
  write_bytes(board.log(), log);
  const std::string json = board.program_dir() + "/CALLS.JSN";
  write_bytes(json, "the old JSON lines\n");
  tsc::test::FaultRun run;
  run.program = tsc::test::bin_path("tsc-post");
  run.args = {board.drive_option(), "--json", json};
  run.cwd = board.program_dir();
  run.as_nobody = true;
  TempDir out;
  run.error_file = out.file("errors");
  run.file_size_limit =
      static_cast<long>(std::max(log.size(), board.expected_screen_for(log).size())) + 16;
  EXPECT_EQ(tsc::test::run_with_streams(run), 1);
  EXPECT_EQ(file_bytes(run.error_file),
            "tsc-post: write the JSON file: " + json + ": File too large\n");
  EXPECT_EQ(file_bytes(json), "the old JSON lines\n");
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen_for(log));
  EXPECT_EQ(temporary_files(board), std::vector<std::string>{});
  // The limit was the JSON file's alone.
  EXPECT_EQ(run_post(board, {board.drive_option(), "--json", json}).exit_code, 0);
  EXPECT_GT(static_cast<long>(file_bytes(json).size()), run.file_size_limit);
}

// A run after the first writes the log's copy beside the generator. A log too
// large for the run to copy (a limit on file sizes of the board's user) fails
// the copy while the generator reads on; the run still ends as it did when the
// copy came first: the copy's step, the screen and the generator's display
// file as they were, no temporary file.
TEST(PostWrites, ALogCopyThatFailsBesideTheGeneratorLeavesItsFilesAsTheyWere) {
  BoardLayout board;
  std::string log;
  for (int i = 0; log.size() < (256u << 10); ++i) {
    log += generator::test::dos_text(
        {generator::test::kSeparator,
         "15:10 CALLER " + std::to_string(i) + " [7] - Long ago at 2400 bps 01/02/90"});
  }
  write_bytes(board.log(), log + todays_log());
  ASSERT_EQ(run_post(board, {board.drive_option()}).exit_code, 0);
  const std::string callers = file_bytes(board.program_dir() + "/CALLERS.BBS");
  const std::string screen = file_bytes(board.screen());
  board.add_call("LATE CALLER");
  tsc::test::FaultRun run;
  run.program = tsc::test::bin_path("tsc-post");
  run.args = {board.drive_option()};
  run.cwd = board.program_dir();
  run.as_nobody = true;
  TempDir out;
  run.error_file = out.file("errors");
  run.file_size_limit = 128 << 10;
  ASSERT_LT(board.expected_screen().size(), static_cast<std::size_t>(run.file_size_limit));
  EXPECT_EQ(tsc::test::run_with_streams(run), 1);
  EXPECT_EQ(file_bytes(run.error_file),
            "tsc-post: copy the log: " + board.program_dir() + "/ACTIVITY.1: File too large\n");
  EXPECT_EQ(file_bytes(board.screen()), screen);
  EXPECT_EQ(file_bytes(board.program_dir() + "/CALLERS.BBS"), callers);
  EXPECT_EQ(temporary_files(board), std::vector<std::string>{});
}

// ---- signals ------------------------------------------------------------------

// A log of many of today's calls, so that the generator takes a while: the
// run is caught while it writes its display file beside the old one.
void make_a_long_day(const BoardLayout& board) {
  std::string log = todays_log();
  const std::string one_more = with_call("", "ANOTHER CALLER");
  while (log.size() < (24u << 20)) log += one_more;
  write_bytes(board.log(), log);
}

// Starts tsc-post as the board's user and waits until its display file is
// being written; its process id, or -1.
pid_t start_and_catch_writing(const BoardLayout& board) {
  tsc::test::Launch l;
  const std::vector<std::string> command = as_board_user({board.drive_option()});
  l.program = command[0];
  l.args.assign(command.begin() + 1, command.end());
  l.cwd = board.program_dir();
  // In one pass: a long log is read by several threads, too fast to catch.
  l.env = {"TSC_THREADS=1"};
  const pid_t pid = tsc::test::launch(l);
  const bool caught = tsc::test::wait_until(20, [&] {
    for (const auto& e : std::filesystem::directory_iterator(board.program_dir())) {
      if (e.path().filename().string().rfind(".CALLERS.BBS.", 0) == 0) return true;
    }
    return false;
  });
  if (caught) return pid;
  kill(pid, SIGKILL);
  tsc::test::wait_for_exit(pid);
  return -1;
}

TEST(PostSignals, AStoppedRunLeavesNoTemporaryFileAndTheScreenAsItWas) {
  BoardLayout board;
  make_a_long_day(board);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const pid_t pid = start_and_catch_writing(board);
    ASSERT_GT(pid, 0) << "the run was not caught writing";
    kill(pid, sig);
    EXPECT_EQ(tsc::test::wait_for_exit(pid), 128 + sig);
    EXPECT_EQ(temporary_files(board), std::vector<std::string>{}) << "signal " << sig;
    EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
  }
}

TEST(PostSignals, WhatAKilledRunLeftTheNextRunRemoves) {
  BoardLayout board;
  make_a_long_day(board);
  const pid_t pid = start_and_catch_writing(board);
  ASSERT_GT(pid, 0) << "the run was not caught writing";
  kill(pid, SIGKILL);
  EXPECT_EQ(tsc::test::wait_for_exit(pid), 128 + SIGKILL);
  EXPECT_EQ(temporary_files(board).size(), 1u);
  RunResult next = run_post(board, {board.drive_option()});
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(temporary_files(board), std::vector<std::string>{});
}

// ---- messages -----------------------------------------------------------------

TEST(PostMessages, APathOfControlBytesAndLineEndsIsOneLine) {
  BoardLayout board;
  const std::string odd = board.drive() + "/BBS/\x1b[31mDISP\nTWO";
  RunResult run = run_post(board, {board.drive_option(), "--screen", odd + "/HELLO9.BBS"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "tsc-post: install the screen: " + board.drive() +
                         "/BBS/\\x1B[31mDISP\\x0ATWO: No such file or directory\n");
}

// A service under ProtectSystem= sees the whole file system read-only but
// for its ReadWritePaths=. The screen's directory is made read-only in a
// mount namespace of the test's own (unshare, as root), and the run is told
// it is a service as systemd tells it, by INVOCATION_ID.
TEST(PostMessages, AReadOnlyFileSystemUnderSystemdNamesReadWritePaths) {
  TSC_SKIP_WITHOUT("unshare");
  if (geteuid() != 0) GTEST_SKIP() << "mounts in a namespace of its own; needs root";
  BoardLayout board;
  const std::string disp = board.drive() + "/BBS/DISP";
  for (bool service : {true, false}) {
    tsc::test::RunOptions options;
    options.cwd = board.program_dir();
    options.env = {service ? "INVOCATION_ID=0123456789abcdef0123456789abcdef" : "INVOCATION_ID="};
    const std::vector<std::string> post = as_board_user({board.drive_option()});
    std::vector<std::string> args = {"--mount", "sh", "-c",
                                     "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", disp};
    args.insert(args.end(), post.begin(), post.end());
    RunResult run = tsc::test::run_program(tsc::test::find_on_path("unshare"), args, options);
    if (run.err.find("unshare failed") != std::string::npos ||
        run.err.find("mount:") != std::string::npos) {
      GTEST_SKIP() << "no mount namespace here: " << run.err;
    }
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const std::string plain =
        "tsc-post: install the screen: " + board.screen() + ": Read-only file system";
    EXPECT_EQ(run.err, service ? plain +
                                     " (the service may write only the directories of "
                                     "ReadWritePaths=: add " +
                                     disp + " to ReadWritePaths= in the unit's drop-in)\n"
                               : plain + "\n");
  }
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
}

}  // namespace
}  // namespace tsc::post::test
