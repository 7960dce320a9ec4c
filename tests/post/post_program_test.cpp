// tsc-post run as the board's host runs it: the real program in a scratch
// board's program directory, started as a child process (as the board's own
// user, uid 65534, when the suite runs as root), with what it leaves on the
// screen, on standard output and on standard error checked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "post/board_layout.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tsc::post::test {
namespace {

using tsc::test::Background;
using tsc::test::RunResult;
using tsc::test::wait_until;

// Counts line ends, so text after the last one adds nothing: "a\nb" gives 1. A result of 1
// together with a matching start therefore means a message with exactly one line end.
int lines_in(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(PostRun, InstallsWhatBbstsc2WritesForTheBoardsLog) {
  BoardLayout board;
  RunResult run = run_post(board, {board.drive_option()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const std::string expected = board.expected_screen();
  // Guards the comparison below: two empty or wrongly dated listings would be equal as well.
  EXPECT_NE(expected.find("JOHN SMITH"), std::string::npos);
  EXPECT_EQ(file_bytes(board.screen()), expected);
  EXPECT_EQ(file_bytes(board.program_dir() + "/ACTIVITY.1"), file_bytes(board.log()));
}

TEST(PostRun, PathsGivenAsOptionsNeedNoPostcallBat) {
  BoardLayout board;
  // Without the batch file the paths can come only from the options. They are given in three
  // forms: a DOS path in lower case, an absolute host path, and a relative one that starts from
  // the drive's directory, passed last as the working directory.
  std::filesystem::remove(board.program_dir() + "/POSTCALL.BAT");
  // The screen's name in another case: the screen keeps its own spelling.
  RunResult run = run_post(
      board,
      {board.drive_option(), "--program-dir", "c:\\bbs\\tsc",
       "--activity-dir=/" + board.board_dir().substr(1), "--screen", "BBS/DISP/hello9.bbs"},
      board.drive());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
  // On a file system that tells case apart, a run that took the option's spelling would leave a
  // second file here and the board would go on showing the old one.
  EXPECT_FALSE(std::filesystem::exists(board.drive() + "/BBS/DISP/hello9.bbs"));
}

TEST(PostRun, AScreenNotThereYetGetsTheNameAsAnswered) {
  BoardLayout board;
  std::filesystem::remove(board.screen());
  RunResult run = run_post(board, {board.drive_option()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
  struct stat st;
  ASSERT_EQ(stat(board.screen().c_str(), &st), 0);
  // The mask asks for the read bit of owner, group and others together: 0644 & 0444 is 0444 and
  // passes, while 0600 & 0444 is 0400 and fails, as would a temporary file moved into place with
  // its private mode.
  EXPECT_EQ(st.st_mode & 0444, 0444u) << "the board must be able to read it";
}

TEST(PostRun, VerboseSaysEachStepOnStandardOutput) {
  BoardLayout board;
  RunResult run = run_post(board, {board.drive_option(), "-v"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("installed " + board.screen()), std::string::npos) << run.out;
  // Progress belongs to standard output alone, so that anything on standard error can be taken as
  // a failure.
  EXPECT_EQ(run.err, "");
  // The next run copies the log beside the generator, and says the same in
  // the same order.
  board.add_call("LATE CALLER");
  RunResult next = run_post(board, {board.drive_option(), "-v"});
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(next.out, run.out);
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
  EXPECT_EQ(file_bytes(board.program_dir() + "/ACTIVITY.1"), file_bytes(board.log()));
}

// A generator that stops while the log is still being copied beside it: the
// run reports the generator, once the copy is complete.
// systemd's journal keeps what a service writes: there a run says in one
// line what it did, whatever that was, where it otherwise says nothing.
TEST(PostRun, UnderSystemdEachRunIsOneLineInTheJournal) {
  BoardLayout board;
  const std::vector<std::string> service = {"INVOCATION_ID=0123456789abcdef"};
  const std::string page = board.drive() + "/callers.html";
  RunResult run = run_post(board, {board.drive_option(), "--html", page}, "", service);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "tsc-post: installed " + board.screen() + ", 2 calls listed; wrote " + page + "\n");
  board.add_call("LATE CALLER");
  RunResult plain = run_post(board, {board.drive_option()}, "", service);
  EXPECT_EQ(plain.out, "tsc-post: installed " + board.screen() + ", 3 calls listed\n");
  RunResult idle = run_post(board, {board.drive_option(), "--marker"}, "", service);
  EXPECT_EQ(idle.exit_code, 0) << idle.err;
  EXPECT_EQ(idle.out, "tsc-post: no call mark: nothing to do\n");
  // With -v the steps are said instead.
  RunResult verbose = run_post(board, {board.drive_option(), "-v"}, "", service);
  EXPECT_EQ(verbose.out.find("calls listed"), std::string::npos) << verbose.out;
}

// A generator that stops while the log is still being copied beside it: the
// run reports the generator, once the copy is complete.
TEST(PostRun, TheCopyBesideAGeneratorThatStopsIsCompleteAllTheSame) {
  BoardLayout board;
  // This run puts ACTIVITY.1 in place, and only with an earlier copy there does the next run copy
  // beside the generator. It also installs the screen that the last two checks expect to find
  // again.
  ASSERT_EQ(run_post(board, {board.drive_option()}).exit_code, 0);
  board.add_call("LATE CALLER");
  write_bytes(board.program_dir() + "/BBSTSC.CFG", "2\r\n");
  RunResult run = run_post(board, {board.drive_option(), "-v"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "tsc-post: run the generator: " + board.program_dir() +
                         "/BBSTSC.CFG: Input past end of file\n");
  EXPECT_NE(run.out.find("copied " + board.log() + " to " + board.program_dir() + "/ACTIVITY.1\n"),
            std::string::npos)
      << run.out;
  // The steps told must match what happened: the copy was finished, the generator's output was
  // not.
  EXPECT_EQ(run.out.find("generator wrote"), std::string::npos) << run.out;
  EXPECT_EQ(file_bytes(board.program_dir() + "/ACTIVITY.1"), file_bytes(board.log()));
  EXPECT_NE(file_bytes(board.screen()).find("JOHN SMITH"), std::string::npos);
  // JOHN SMITH without LATE CALLER is the first run's screen, so the failed run replaced nothing
  // although it had copied the newer log.
  EXPECT_EQ(file_bytes(board.screen()).find("LATE CALLER"), std::string::npos);
}

// One way for a run to fail. spoil damages a fresh board before the run; step, path and reason
// then describe the one line expected, "tsc-post: STEP: PATH: ...", with reason found anywhere in
// it. name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
struct FailureCase {
  const char* name;
  std::function<void(const BoardLayout&)> spoil;
  std::vector<std::string> args;  // empty: the board's drive C: alone
  const char* step;
  // A function, since the scratch board's directories are known only once the test has made its
  // board.
  std::function<std::string(const BoardLayout&)> path;
  const char* reason;
};

// googletest finds this by argument-dependent lookup and prints the case's name in its messages;
// otherwise it would dump the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

// TEST_P needs a fixture type that carries the parameter. It holds no board: each test makes its
// own, because spoil leaves it damaged.
class PostFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PostFailure, LeavesTheScreenAndSaysWhyInOneLine) {
  BoardLayout board;
  GetParam().spoil(board);
  std::vector<std::string> args = GetParam().args;
  // A case with arguments of its own replaces the default altogether. drive_not_mapped relies on
  // that: it maps D: alone, so C: stays without a directory.
  if (args.empty()) args = {board.drive_option()};
  RunResult run = run_post(board, args);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(lines_in(run.err), 1) << run.err;
  const std::string start =
      std::string("tsc-post: ") + GetParam().step + ": " + GetParam().path(board) + ": ";
  // substr from 0 gives the whole text when the message is shorter than start, so a wrong message
  // fails the comparison and is shown, and nothing is thrown.
  EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
  EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
  // The new screen is prepared in the directory it is installed to, so leftovers would show here.
  // In the linked case the directory entry keeps the name HELLO9.BBS, and the check holds for it
  // too.
  for (const auto& entry : std::filesystem::directory_iterator(board.drive() + "/BBS/DISP")) {
    EXPECT_EQ(entry.path().filename(), "HELLO9.BBS");  // no temporary file left
  }
}

TEST_P(PostFailure, AMarkedRunTakesTheMarkAllTheSame) {
  // The watcher starts a run for as long as a mark is there: a failing run
  // that left its mark would be started again and again.
  BoardLayout board;
  GetParam().spoil(board);
  // Written after spoil, so the mark is there whatever the case did to the board. The cases close
  // the screen's directory at most, never the program directory that holds the mark.
  write_bytes(board.program_dir() + "/CALLDONE.FLG", "call ended \r\n");
  std::vector<std::string> args = GetParam().args;
  if (args.empty()) args = {board.drive_option()};
  args.push_back("--marker");
  RunResult run = run_post(board, args);
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
  // This holds even for the cases that fail early, with the lock out of reach or the paths not
  // found. Taking the mark must therefore not depend on any of those steps having worked.
  EXPECT_FALSE(std::filesystem::exists(board.program_dir() + "/CALLDONE.FLG"));
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PostFailure,
    ::testing::Values(
        // A lock file the board's user cannot open (left by a run as another
        // user, say).
        FailureCase{"lock_out_of_reach",
                    [](const BoardLayout& b) {
                      write_bytes(b.program_dir() + "/TSC-POST.LCK", "");
                      chmod((b.program_dir() + "/TSC-POST.LCK").c_str(), 0);
                    },
                    {},
                    "lock",
                    [](const BoardLayout& b) { return b.program_dir() + "/TSC-POST.LCK"; },
                    "Permission denied"},
        FailureCase{
            "configuration_missing",
            [](const BoardLayout& b) { std::filesystem::remove(b.program_dir() + "/BBSTSC.CFG"); },
            {},
            "run the generator",
            [](const BoardLayout& b) { return b.program_dir() + "/BBSTSC.CFG"; },
            "No such file or directory"},
        FailureCase{
            "configuration_cut_short",
            [](const BoardLayout& b) { write_bytes(b.program_dir() + "/BBSTSC.CFG", "2\r\n"); },
            {},
            "run the generator",
            [](const BoardLayout& b) { return b.program_dir() + "/BBSTSC.CFG"; },
            "Input past end of file"},
        FailureCase{"board_log_missing",
                    [](const BoardLayout& b) { std::filesystem::remove(b.log()); },
                    {},
                    "copy the log",
                    [](const BoardLayout& b) { return b.log(); },
                    "No such file or directory"},
        FailureCase{"postcall_bat_edited",
                    [](const BoardLayout& b) {
                      std::string bat = file_bytes(b.program_dir() + "/POSTCALL.BAT");
                      bat.replace(bat.find("BBSTSC2.EXE"), 11, "BBSTSC2.COM");
                      write_bytes(b.program_dir() + "/POSTCALL.BAT", bat);
                    },
                    {},
                    "find the paths",
                    [](const BoardLayout& b) { return b.program_dir() + "/POSTCALL.BAT"; },
                    "line 3 is \"BBSTSC2.COM\" where tsc-cfg writes \"BBSTSC2.EXE\""},
        FailureCase{"drive_not_mapped",
                    [](const BoardLayout&) {},
                    {"--drive=D=/srv/d"},
                    "find the paths",
                    [](const BoardLayout& b) { return b.program_dir() + "/POSTCALL.BAT"; },
                    "\"C:\\BBS\" drive C: has no --drive setting"},
        FailureCase{"screen_is_a_link",
                    [](const BoardLayout& b) {
                      std::filesystem::rename(b.screen(), b.drive() + "/BBS/HELLO9.OLD");
                      std::filesystem::create_symlink("../HELLO9.OLD", b.screen());
                    },
                    {},
                    "install the screen",
                    [](const BoardLayout& b) { return b.screen(); },
                    "symbolic link"},
        // Read-only for the board's user: the directory cannot take the new
        // screen, and the old one is not to be replaced.
        FailureCase{"screen_read_only",
                    [](const BoardLayout& b) {
                      chmod(b.screen().c_str(), 0444);
                      chmod((b.drive() + "/BBS/DISP").c_str(), 0555);
                    },
                    {},
                    "install the screen",
                    [](const BoardLayout& b) { return b.screen(); },
                    "is read-only (its owner's write bit is clear)"},
        // The directory is named, and the fix.
        FailureCase{"screen_directory_read_only",
                    [](const BoardLayout& b) { chmod((b.drive() + "/BBS/DISP").c_str(), 0555); },
                    {},
                    "install the screen",
                    [](const BoardLayout& b) { return b.drive() + "/BBS/DISP"; },
                    "Permission denied; fix: give its owner the right to make files in it: sudo "
                    "-u "},
        // Started in a directory that is none, the run says which one it
        // took, and why.
        FailureCase{"not_in_a_program_directory",
                    [](const BoardLayout& b) {
                      std::filesystem::remove(b.program_dir() + "/BBSTSC.CFG");
                      std::filesystem::remove(b.program_dir() + "/POSTCALL.BAT");
                    },
                    {},
                    "find the program directory",
                    [](const BoardLayout& b) { return b.program_dir(); },
                    "holds neither BBSTSC.CFG nor POSTCALL.BAT, so it is no program directory (the "
                    "current directory is the program directory unless --program-dir names "
                    "one)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A screen's directory made root's by mistake: the journal's line names the
// directory and the command that gives it back.
TEST(PostRun, AScreenDirectoryOfAnotherUserIsNamedWithItsFix) {
  if (geteuid() != 0) GTEST_SKIP() << "gives a directory to root; the suite does not run as root";
  BoardLayout board;
  const std::string disp = board.drive() + "/BBS/DISP";
  ASSERT_EQ(chown(disp.c_str(), 0, 0), 0);
  RunResult run = run_post(board, {board.drive_option()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "tsc-post: install the screen: " + disp +
                         ": Permission denied; fix: give it to nobody, who runs tsc-post: sudo "
                         "chown nobody " +
                         disp + "\n");
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
}

TEST(PostRun, ALinkedScreenKeepsItsTarget) {
  // The failure case above, from the side of the file the link points to.
  BoardLayout board;
  std::filesystem::rename(board.screen(), board.drive() + "/BBS/HELLO9.OLD");
  std::filesystem::create_symlink("../HELLO9.OLD", board.screen());
  EXPECT_EQ(run_post(board, {board.drive_option()}).exit_code, 1);
  // Read by its own name, so the check does not depend on what now stands at the screen's path.
  EXPECT_EQ(file_bytes(board.drive() + "/BBS/HELLO9.OLD"), kOldScreen);
}

TEST(PostRun, WithMarkerItRunsOnlyAfterACallAndTakesTheMark) {
  BoardLayout board;
  RunResult idle = run_post(board, {board.drive_option(), "--marker"});
  EXPECT_EQ(idle.exit_code, 0) << idle.err;
  EXPECT_EQ(idle.err, "");
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
  // No copy of the log means that the idle run ended before its first work on the files; an
  // unchanged screen alone would not show that.
  EXPECT_FALSE(std::filesystem::exists(board.program_dir() + "/ACTIVITY.1"));

  // The board writes the mark in whatever case its DOS gives it.
  write_bytes(board.program_dir() + "/calldone.flg", "call ended \r\n");
  RunResult marked = run_post(board, {board.drive_option(), "--marker"});
  EXPECT_EQ(marked.exit_code, 0) << marked.err;
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
  // The mark must go under the spelling it was found by. Removing CALLDONE.FLG would miss this
  // file where case matters, and the next run would take it for another call.
  EXPECT_FALSE(std::filesystem::exists(board.program_dir() + "/calldone.flg"));
}

// A run that cannot take the mark away would be started again at once by the
// watcher: it says so by its exit status, which the service's start limit
// counts, where a failed step (exit status 1) does not.
TEST(PostRun, AMarkedRunThatCannotTakeTheMarkExitsWithThree) {
  BoardLayout board;
  write_bytes(board.program_dir() + "/CALLDONE.FLG", "call ended \r\n");
  chmod(board.program_dir().c_str(), 0555);
  RunResult run = run_post(board, {board.drive_option(), "--marker"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(run.err,
            "tsc-post: lock: " + board.program_dir() + "/TSC-POST.LCK: Permission denied\n");
  EXPECT_TRUE(std::filesystem::exists(board.program_dir() + "/CALLDONE.FLG"));
  chmod(board.program_dir().c_str(), 0755);
}

// After midnight the board shows the last run's list under the new day's
// date; a --marker run without a mark (the timer's) makes the new day's list
// then, and only then.
TEST(PostRun, WithMarkerAndNoMarkAListOfAnEarlierDayIsMadeAnew) {
  BoardLayout board;
  ASSERT_EQ(run_post(board, {board.drive_option()}).exit_code, 0);
  const std::string callers = board.program_dir() + "/CALLERS.BBS";
  write_bytes(board.screen(), kOldScreen);
  RunResult same_day = run_post(board, {board.drive_option(), "--marker", "-v"});
  EXPECT_EQ(same_day.exit_code, 0) << same_day.err;
  EXPECT_EQ(same_day.out, "tsc-post: no call mark: nothing to do\n");
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);

  const std::time_t yesterday = std::time(nullptr) - 24 * 60 * 60;
  const timespec times[2] = {{yesterday, 0}, {yesterday, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, callers.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  std::tm local{};
  localtime_r(&yesterday, &local);
  char date[16];
  std::strftime(date, sizeof date, "%m/%d/%y", &local);
  RunResult next_day = run_post(board, {board.drive_option(), "--marker", "-v"});
  EXPECT_EQ(next_day.exit_code, 0) << next_day.err;
  EXPECT_EQ(
      next_day.out.substr(0, next_day.out.find('\n') + 1),
      "tsc-post: no call mark, but the list is of " + std::string(date) + ": a run for today\n");
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
}

TEST(PostRun, ARunStartedDuringAnotherWaitsAndReadsTheLogAfterIt) {
  BoardLayout board;
  tsc::test::TempDir out;
  // The test holds the program directory's lock, as a run in progress would:
  // its file, as a run makes it, the board user's alone.
  const std::string lock_path = board.program_dir() + "/TSC-POST.LCK";
  int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  if (geteuid() == 0) {
    ASSERT_EQ(fchown(lock, 65534, 65534), 0);
  }
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  Background waiting(as_board_user({board.drive_option(), "-v"}), board.program_dir(),
                     out.file("out"), out.file("err"));
  // It has started and waits for the lock (the kernel lists it as a waiter
  // on the lock file's inode): it has not yet read the log.
  struct stat st;
  ASSERT_EQ(fstat(lock, &st), 0);
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  ASSERT_TRUE(wait_until(10, [&] {
    const std::string locks = file_bytes("/proc/locks");
    for (std::size_t at = locks.find("-> FLOCK"); at != std::string::npos;
         at = locks.find("-> FLOCK", at + 1)) {
      if (locks.substr(at, locks.find('\n', at) - at).find(inode) != std::string::npos) return true;
    }
    return false;
  })) << file_bytes("/proc/locks");
  EXPECT_TRUE(waiting.running());
  EXPECT_FALSE(std::filesystem::exists(board.program_dir() + "/ACTIVITY.1"));
  board.add_call("LATE CALLER");
  ::close(lock);
  EXPECT_EQ(waiting.wait(20), 0) << file_bytes(out.file("err"));
  const std::string expected = board.expected_screen();
  EXPECT_NE(expected.find("LATE CALLER"), std::string::npos);
  EXPECT_EQ(file_bytes(board.screen()), expected);
}

TEST(BoardBatch, WritesTheMarkBatchFromTheAnswers) {
  BoardLayout board;
  RunResult run =
      run_post(board, {board.drive_option(), "--write-board-batch", "C:\\BBS\\POSTCALL.BAT"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Compared whole, with DOS line ends. The option named the batch by its DOS path and it appears
  // in the board's directory on the host, while the mark's path inside stays a DOS path, since the
  // board's DOS runs the line.
  EXPECT_EQ(file_bytes(board.board_dir() + "/POSTCALL.BAT"),
            "@echo off\r\n"
            "rem The call has ended: tsc-post on the host updates the callers list.\r\n"
            "echo call ended> C:\\BBS\\TSC\\CALLDONE.FLG\r\n");
}

// Written from the answers tsc-cfg left: before tsc-cfg, the line says so.
TEST(BoardBatch, BeforeTscCfgTheLineSaysToRunItFirst) {
  BoardLayout board;
  std::filesystem::remove(board.program_dir() + "/POSTCALL.BAT");
  RunResult run =
      run_post(board, {board.drive_option(), "--write-board-batch", "C:\\BBS\\POSTCALL.BAT"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "tsc-post: write the board batch: " + board.program_dir() +
                         "/POSTCALL.BAT: No such file or directory: run tsc-cfg in the program "
                         "directory first; the board's batch is written from its answers\n");
  EXPECT_FALSE(std::filesystem::exists(board.board_dir() + "/POSTCALL.BAT"));
}

TEST(BoardBatch, ReplacesOnlyBatchFilesItKnows) {
  BoardLayout board;
  const std::string target = board.board_dir() + "/POSTCALL.BAT";
  // tsc-cfg's own batch, copied to where the board runs it: replaced.
  write_bytes(target, file_bytes(board.program_dir() + "/POSTCALL.BAT"));
  EXPECT_EQ(run_post(board, {board.drive_option(), "--write-board-batch", target}).exit_code, 0);
  // The mark's name tells the two batches apart: tsc-cfg's runs BBSTSC2.EXE, the new one only
  // leaves CALLDONE.FLG.
  EXPECT_NE(file_bytes(target).find("CALLDONE.FLG"), std::string::npos);
  // Its own: written again.
  EXPECT_EQ(run_post(board, {board.drive_option(), "--write-board-batch", target}).exit_code, 0);
  // The sysop's own: kept, and said so.
  const std::string own = "@echo off\r\nC:\\BBS\\DOORS\\BACKUP.EXE\r\n";
  write_bytes(target, own);
  // The refusal has to come from what the file holds, as the path is the one just written twice
  // with success.
  RunResult refused = run_post(board, {board.drive_option(), "--write-board-batch", target});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("tsc-post: write the board batch: " + target + ": holds a batch"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(file_bytes(target), own);
  // The file the answers come from is not the board's batch.
  RunResult answers =
      run_post(board, {board.drive_option(), "--write-board-batch", "POSTCALL.BAT"});
  EXPECT_EQ(answers.exit_code, 1);
  // The relative name means the program directory's own POSTCALL.BAT. Had it been overwritten,
  // later runs would have no answers left to take their paths from, so its generator line must
  // still be there.
  EXPECT_NE(file_bytes(board.program_dir() + "/POSTCALL.BAT").find("BBSTSC2.EXE"),
            std::string::npos);
}

TEST(BoardBatch, ANativeBoardHasNone) {
  BoardLayout board;
  tsc::test::RunOptions in_program;
  in_program.cwd = board.program_dir();
  in_program.input = "2\nx\n/srv/bbs\n/srv/bbs/tsc\n/srv/bbs/disp/hello9.bbs\n";
  // ASSERT, because the rest depends on these answers replacing the scratch board's DOS ones. They
  // are host paths with forward slashes, and no --drive is needed for them.
  ASSERT_EQ(tsc::test::run_program(tsc::test::bin_path("tsc-cfg"), {}, in_program).exit_code, 0);
  RunResult run = run_post(board, {"--write-board-batch", board.board_dir() + "/POSTCALL.BAT"});
  EXPECT_EQ(run.exit_code, 1);
  // The batch has to name the mark by a path that DOS understands, and the program directory given
  // here has none, so the run refuses before it creates a file.
  EXPECT_NE(run.err.find("\"/srv/bbs/tsc\" is no DOS path"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(board.board_dir() + "/POSTCALL.BAT"));
}

// The cases share one board because none of them may leave anything on it; the two checks after
// the loop therefore cover them all.
TEST(PostCommandLine, BadOnesExitWithTwoNamingTheFaultAndTouchNothing) {
  BoardLayout board;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The messages are compared in full, so a change of wording in the program needs the same change
  // here. Some cases stand for a rule: c and C are the same drive, and a refresh of 0 falls just
  // below the range from 1 to 86400.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--drive"}, "--drive needs a value"},
      {{"--drive=C"}, "--drive C: a drive is given as LETTER=DIRECTORY, such as C=/srv/dosbox/c"},
      {{"--drive=C=/a", "--drive=c=/b"}, "--drive c=/b: drive C: is given twice"},
      {{"--marker=yes"}, "--marker takes no value"},
      // The page's refresh as tsc-show takes it.
      {{"--refresh=60"}, "--refresh is for the web page: give --html too"},
      {{"--html=x.html", "--refresh=0"},
       "--refresh wants a whole number of seconds from 1 to 86400, not '0'"},
      {{"--check", "--write-board-batch=X.BAT"},
       "--check checks a run; --write-board-batch does nothing else"},
      {{"extra"}, "unexpected argument 'extra'"},
  };
  for (const Case& c : cases) {
    RunResult run = run_post(board, c.args);
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_EQ(run.err, "tsc-post: " + c.message + "\nTry 'tsc-post --help' for more.\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
  // A run that got as far as the program directory would have made its lock file there, so its
  // absence shows that the command line is judged first.
  EXPECT_FALSE(std::filesystem::exists(board.program_dir() + "/TSC-POST.LCK"));
}

}  // namespace
}  // namespace tsc::post::test
