// Every program started by root in a tree that other users can change: the
// board's user (a local account made for the test), and another local user
// beside it. The runs are the real programs, started as root in the board's
// directories, as a sysop in a root shell starts them; what the board's user
// plants (links, a batch file of its own, a directory swapped in a loop) is
// planted as that user, or by root where only a host without
// fs.protected_hardlinks would let the user do it (a hard link to a file of
// another's). Root's own files lie outside the board, and no run may write
// them, read them into a file others can read, or leave a file with a
// setuid bit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "post/board_layout.h"
#include "root/roots_own.h"
#include "root/scratch_user.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait_until.h"

namespace tsc::test {
namespace {

namespace fs = std::filesystem;
using post::test::BoardLayout;
using post::test::file_bytes;

int lines_in(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The board of tsc-post's tests, given to a board's user of its own, with
// another local user beside it.
class RootRuns : public ::testing::Test {
 public:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "starts the programs as root; the suite does not run as root";
    if (!board_user.made()) GTEST_SKIP() << board_user.why();
    if (!other_user.made()) GTEST_SKIP() << other_user.why();
    give_tree_to(board.drive(), board_user.uid(), board_user.gid());
  }

  std::string tsc() const { return board.program_dir(); }

  RunResult as_root(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, int timeout = 30) const {
    RunOptions options;
    options.cwd = cwd;
    options.timeout_seconds = timeout;
    return run_program(bin_path(program), args, options);
  }

  RunResult as(const ScratchUser& user, const std::vector<std::string>& command,
               const std::string& cwd, const std::string& input = "", int timeout = 30) const {
    const std::vector<std::string> all = user.as_user(command);
    RunOptions options;
    options.cwd = cwd;
    options.input = input;
    options.timeout_seconds = timeout;
    return run_program(all[0], std::vector<std::string>(all.begin() + 1, all.end()), options);
  }

  // tsc-cfg's answers, the display file given as a Linux path.
  RunResult board_user_configures(const std::string& dir, const std::string& screen) const {
    return as(board_user, {bin_path("tsc-cfg")}, dir,
              "2\nCallers of today\nC:\\BBS\nC:\\BBS\\TSC\n" + screen + "\n");
  }

  // Every entry of the tree belongs to the user.
  void expect_all_of(const std::string& tree, const ScratchUser& user) const {
    for (const auto& e : fs::recursive_directory_iterator(tree)) {
      EXPECT_EQ(status_of(e.path()).st_uid, user.uid()) << e.path();
    }
  }

  ScratchUser board_user{"b"};
  ScratchUser other_user{"o"};
  BoardLayout board;
  RootsOwn roots;
};

// ---- directories that someone other than root can change ----------------

struct SharedDirectoryCase {
  const char* name;
  // Makes the tree so; returns the directory the refusal names.
  std::function<std::string(RootRuns&)> make;
};

void PrintTo(const SharedDirectoryCase& c, std::ostream* os) {
  *os << c.name;
}

class SharedDirectory : public RootRuns,
                        public ::testing::WithParamInterface<SharedDirectoryCase> {};

// A root run in a tree root owns but others may write refuses in one line
// that names the directory and the fix, before it opens anything there; the
// board's user could otherwise have named root's file as the screen.
TEST_P(SharedDirectory, ARootRunRefusesNamingTheDirectoryAndTheFix) {
  const std::string named = GetParam().make(*this);
  const RunResult run = as_root("tsc-post", {board.drive_option(), "--program-dir", tsc()}, tsc());
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(lines_in(run.err), 1) << run.err;
  const std::string start = "tsc-post: choose the run's user: " + named + ": ";
  EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
  const std::string fix = run.err.substr(std::min(run.err.find("; fix: "), run.err.size()));
  EXPECT_NE(fix.find("chown "), std::string::npos) << run.err;
  EXPECT_NE(fix.find("chmod "), std::string::npos) << run.err;
  roots.expect_untouched(board.drive());
  EXPECT_EQ(file_bytes(board.screen()), post::test::kOldScreen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedDirectory,
    ::testing::Values(
        // Root's program directory, its group the board's, so that the board
        // can leave its call mark there: the board's user writes a batch of
        // its own that names root's file as the screen.
        SharedDirectoryCase{
            "program_directory_group_writable",
            [](RootRuns& t) {
              give_tree_to(t.tsc(), 0, t.board_user.gid());
              chmod(t.tsc().c_str(), 02775);
              // Its group may replace root's files there, as a rename does.
              fs::remove(t.tsc() + "/POSTCALL.BAT");
              fs::remove(t.tsc() + "/BBSTSC.CFG");
              EXPECT_EQ(t.board_user_configures(t.tsc(), t.roots.dir.file("HELLO9.BBS")).exit_code,
                        0);
              return t.tsc();
            }},
        // Root's program directory that everyone may write, sticky as /tmp is.
        SharedDirectoryCase{
            "program_directory_sticky_for_everyone",
            [](RootRuns& t) {
              give_tree_to(t.tsc(), 0, 0);
              chmod(t.tsc().c_str(), 01777);
              // What the board's user writes there is its own.
              fs::remove(t.tsc() + "/POSTCALL.BAT");
              fs::remove(t.tsc() + "/BBSTSC.CFG");
              EXPECT_EQ(t.board_user_configures(t.tsc(), t.roots.dir.file("HELLO9.BBS")).exit_code,
                        0);
              return t.tsc();
            }},
        // All of the board root's but the screen's directory, which its
        // group may write.
        SharedDirectoryCase{"screen_directory_group_writable",
                            [](RootRuns& t) {
                              give_tree_to(t.board.drive(), 0, 0);
                              const std::string disp = t.board.drive() + "/BBS/DISP";
                              chown(disp.c_str(), 0, t.board_user.gid());
                              chmod(disp.c_str(), 0775);
                              return disp;
                            }}),
    [](const auto& info) { return std::string(info.param.name); });

// The program directory is root's, in a directory of the board's user, who
// swaps it with one of its own again and again (renameat2 RENAME_EXCHANGE);
// the batch file in its own names root's file as the screen. Whichever
// directory a run finds, it must hold on to that one: root's file is never
// written.
TEST_F(RootRuns, AProgramDirectorySwappedDuringRootRunsNeverLeadsThemElsewhere) {
  give_tree_to(tsc(), 0, 0);
  const std::string evil = board.board_dir() + "/EVIL";
  fs::create_directories(evil);
  fs::copy_file(tsc() + "/BBSTSC.CFG", evil + "/BBSTSC.CFG");
  give_tree_to(evil, board_user.uid(), board_user.gid());
  ASSERT_EQ(board_user_configures(evil, roots.dir.file("HELLO9.BBS")).exit_code, 0);
  const Swapper swapper(tsc(), evil, board_user);
  ASSERT_GT(swapper.pid, 0);
  for (int i = 0; i < 30; ++i) {
    const RunResult run = as_root("tsc-post", {board.drive_option(), "--program-dir", tsc()}, "/");
    EXPECT_NE(run.exit_code, 0 + 128 + SIGKILL) << run.err;
    ASSERT_EQ(file_bytes(roots.dir.file("HELLO9.BBS")), RootsOwn::kFile) << "run " << i << run.err;
  }
  roots.expect_untouched(board.drive());
}

// ---- what a replacement keeps, and what a root run reads -----------------

// A board all root's, so that root runs as root: each file below is what a
// board's user would have planted on a host that let it.
struct RootsBoardCase {
  const char* name;
  std::function<void(RootRuns&)> plant;
  int exit_code;
  const char* step;  // the failure's step, when it fails
  std::function<std::string(RootRuns&)> path;
  std::function<void(RootRuns&)> expect;
};

void PrintTo(const RootsBoardCase& c, std::ostream* os) {
  *os << c.name;
}

class RootsBoard : public RootRuns, public ::testing::WithParamInterface<RootsBoardCase> {};

TEST_P(RootsBoard, KeepsNoSetuidBitAndReadsOnlyFilesOfOneName) {
  give_tree_to(board.drive(), 0, 0);
  GetParam().plant(*this);
  const RunResult run = as_root("tsc-post", {board.drive_option()}, tsc());
  EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.err;
  if (GetParam().exit_code != 0) {
    EXPECT_EQ(lines_in(run.err), 1) << run.err;
    const std::string start =
        std::string("tsc-post: ") + GetParam().step + ": " + GetParam().path(*this) + ": ";
    EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
  }
  GetParam().expect(*this);
  roots.expect_untouched(board.drive());
  for (const auto& e : fs::recursive_directory_iterator(board.drive())) {
    EXPECT_EQ(status_of(e.path()).st_mode & (S_ISUID | S_ISGID), 0u) << e.path();
  }
}

std::string setuid_program(const RootRuns& t) {
  const std::string program = t.roots.dir.file("setuid-true");
  fs::copy_file("/bin/true", program);
  chmod(program.c_str(), 04755);
  return program;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootsBoard,
    ::testing::Values(
        // The log's copy a second name of a setuid program of root's: the
        // copy is replaced, and the program stays as it was.
        RootsBoardCase{
            "log_copy_a_setuid_program",
            [](RootRuns& t) {
              const std::string program = setuid_program(t);
              fs::create_hard_link(program, t.tsc() + "/ACTIVITY.1");
            },
            0, "", nullptr,
            [](RootRuns& t) {
              EXPECT_EQ(file_bytes(t.tsc() + "/ACTIVITY.1"), file_bytes(t.board.log()));
              EXPECT_EQ(file_bytes(t.roots.dir.file("setuid-true")), file_bytes("/bin/true"));
              EXPECT_EQ(status_of(t.roots.dir.file("setuid-true")).st_mode & 07777, 04755u);
            }},
        // A screen with setuid, setgid and sticky bits: the new one has none.
        RootsBoardCase{"screen_with_setuid_bits",
                       [](RootRuns& t) { chmod(t.board.screen().c_str(), 07755); }, 0, "", nullptr,
                       [](RootRuns& t) {
                         EXPECT_EQ(file_bytes(t.board.screen()), t.board.expected_screen());
                         EXPECT_EQ(status_of(t.board.screen()).st_mode & 07777, 0755u);
                       }},
        // The board's log a second name of root's secret.
        RootsBoardCase{"board_log_a_second_name",
                       [](RootRuns& t) {
                         fs::remove(t.board.log());
                         fs::create_hard_link(t.roots.dir.file("SECRET"), t.board.log());
                       },
                       1, "copy the log", [](RootRuns& t) { return t.board.log(); },
                       [](RootRuns& t) {
                         EXPECT_FALSE(fs::exists(t.tsc() + "/ACTIVITY.1"));
                         EXPECT_EQ(file_bytes(t.board.screen()), post::test::kOldScreen);
                       }},
        // The board's log a file of another user.
        RootsBoardCase{
            "board_log_of_another_user",
            [](RootRuns& t) {
              chown(t.board.log().c_str(), t.other_user.uid(), t.other_user.gid());
            },
            1, "copy the log", [](RootRuns& t) { return t.board.log(); },
            [](RootRuns& t) { EXPECT_EQ(file_bytes(t.board.screen()), post::test::kOldScreen); }},
        // A log only its owner may read: its copy, new or written over, is
        // no more open than the log.
        RootsBoardCase{"board_log_of_its_owner_alone",
                       [](RootRuns& t) {
                         chmod(t.board.log().c_str(), 0600);
                         write_as_root(t.tsc() + "/ACTIVITY.1", "an old copy\r\n", 0644);
                       },
                       0, "", nullptr,
                       [](RootRuns& t) {
                         EXPECT_EQ(file_bytes(t.tsc() + "/ACTIVITY.1"), file_bytes(t.board.log()));
                         EXPECT_EQ(status_of(t.tsc() + "/ACTIVITY.1").st_mode & 077, 0u);
                         fs::remove(t.tsc() + "/ACTIVITY.1");
                         const RunResult again =
                             t.as_root("tsc-post", {t.board.drive_option()}, t.tsc());
                         EXPECT_EQ(again.exit_code, 0) << again.err;
                         EXPECT_EQ(status_of(t.tsc() + "/ACTIVITY.1").st_mode & 077, 0u);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the other programs, started by root in the board user's directory ----

// A program as root starts it: its command line (the program first), its
// directory and its standard input.
struct Started {
  std::vector<std::string> command;
  std::string cwd;
  std::string input = {};
};

inline const std::string kAnswers =
    "2\nCallers of today\nC:\\BBS\nC:\\BBS\\TSC\nC:\\BBS\\DISP\\HELLO9.BBS\n";

struct OtherProgramCase {
  const char* name;
  // Plants what the board's user would; returns the run.
  std::function<Started(RootRuns&)> plant;
  int exit_code;
  const char* output;  // what the run says (standard output and error), in part
  std::function<void(RootRuns&)> expect;
};

void PrintTo(const OtherProgramCase& c, std::ostream* os) {
  *os << c.name;
}

class OtherPrograms : public RootRuns, public ::testing::WithParamInterface<OtherProgramCase> {
 public:
  std::string web() const { return board.drive() + "/WWW"; }
  void make_web() const {
    fs::create_directories(web());
    give_tree_to(web(), board_user.uid(), board_user.gid());
  }
  void link_as_board_user(const std::string& target, const std::string& at) const {
    fs::remove(at);
    fs::create_symlink(target, at);
    lchown(at.c_str(), board_user.uid(), board_user.gid());
  }
  void add_todays_log() const {
    post::test::write_bytes(tsc() + "/ACTIVITY.1", file_bytes(board.log()));
    chown((tsc() + "/ACTIVITY.1").c_str(), board_user.uid(), board_user.gid());
  }
};

TEST_P(OtherPrograms, ActAsTheBoardsUserInTheBoardsDirectory) {
  const Started started = GetParam().plant(*this);
  RunOptions options;
  options.cwd = started.cwd;
  options.input = started.input;
  options.timeout_seconds = 10;
  const RunResult run = run_program(
      bin_path(started.command[0]),
      std::vector<std::string>(started.command.begin() + 1, started.command.end()), options);
  EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.out << run.err;
  EXPECT_NE((run.out + run.err).find(GetParam().output), std::string::npos) << run.out << run.err;
  GetParam().expect(*this);
  roots.expect_untouched(board.drive());
  // Whatever was written in the board's tree is the board user's.
  expect_all_of(board.drive(), board_user);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherPrograms,
    ::testing::Values(
        OtherProgramCase{"generator_callers_bbs_a_link",
                         [](RootRuns& r) -> Started {
                           auto& t = static_cast<OtherPrograms&>(r);
                           t.add_todays_log();
                           t.link_as_board_user(t.roots.dir.file("HELLO9.BBS"),
                                                t.tsc() + "/CALLERS.BBS");
                           return {{"bbstsc2"}, t.tsc()};
                         },
                         255, "Path/File access error", [](RootRuns&) {}},
        OtherProgramCase{"generator_json_file_a_link",
                         [](RootRuns& r) -> Started {
                           auto& t = static_cast<OtherPrograms&>(r);
                           t.add_todays_log();
                           t.link_as_board_user(t.roots.dir.file("HELLO9.BBS"),
                                                t.tsc() + "/CALLS.JSN");
                           return {{"bbstsc2", "--json", "CALLS.JSN"}, t.tsc()};
                         },
                         255, "Path/File access error", [](RootRuns&) {}},
        OtherProgramCase{"generator_configuration_a_link_to_a_secret",
                         [](RootRuns& r) -> Started {
                           auto& t = static_cast<OtherPrograms&>(r);
                           t.add_todays_log();
                           t.link_as_board_user(t.roots.dir.file("SECRET"),
                                                t.tsc() + "/BBSTSC.CFG");
                           return {{"bbstsc2"}, t.tsc()};
                         },
                         255, "Path/File access error", [](RootRuns&) {}},
        // The board's own rule, for root as for anyone: a display file
        // without its owner's write bit stops the generator.
        OtherProgramCase{
            "generator_callers_bbs_read_only",
            [](RootRuns& r) -> Started {
              auto& t = static_cast<OtherPrograms&>(r);
              t.add_todays_log();
              post::test::write_bytes(t.tsc() + "/CALLERS.BBS", "read-only\r\n");
              chown((t.tsc() + "/CALLERS.BBS").c_str(), t.board_user.uid(), t.board_user.gid());
              chmod((t.tsc() + "/CALLERS.BBS").c_str(), 0444);
              return {{"bbstsc2"}, t.tsc()};
            },
            255, "Path/File access error in module BBSTSC2",
            [](RootRuns& t) { EXPECT_EQ(file_bytes(t.tsc() + "/CALLERS.BBS"), "read-only\r\n"); }},
        // And in root's own directory, where root stays root.
        OtherProgramCase{"generator_callers_bbs_read_only_in_roots_directory",
                         [](RootRuns& t) -> Started {
                           write_as_root(t.roots.dir.file("ACTIVITY.1"), file_bytes(t.board.log()),
                                         0644);
                           write_as_root(t.roots.dir.file("BBSTSC.CFG"),
                                         file_bytes(t.tsc() + "/BBSTSC.CFG"), 0644);
                           write_as_root(t.roots.dir.file("CALLERS.BBS"), "read-only\r\n", 0444);
                           return {{"bbstsc2"}, t.roots.dir.path()};
                         },
                         255, "Path/File access error in module BBSTSC2",
                         [](RootRuns& t) {
                           EXPECT_EQ(file_bytes(t.roots.dir.file("CALLERS.BBS")), "read-only\r\n");
                         }},
        OtherProgramCase{"generator_writes_as_the_boards_user",
                         [](RootRuns& r) -> Started {
                           auto& t = static_cast<OtherPrograms&>(r);
                           t.add_todays_log();
                           return {{"bbstsc2", "--json", "CALLS.JSN"}, t.tsc()};
                         },
                         0, "DONE!",
                         [](RootRuns& t) {
                           EXPECT_EQ(file_bytes(t.tsc() + "/CALLERS.BBS"),
                                     t.board.expected_screen());
                         }},
        OtherProgramCase{"configuration_batch_a_link",
                         [](RootRuns& r) -> Started {
                           auto& t = static_cast<OtherPrograms&>(r);
                           t.link_as_board_user(t.roots.dir.file("HELLO9.BBS"),
                                                t.tsc() + "/POSTCALL.BAT");
                           return {{"tsc-cfg"}, t.tsc(), kAnswers};
                         },
                         255, "Path/File access error", [](RootRuns&) {}},
        OtherProgramCase{"configuration_writes_as_the_boards_user",
                         [](RootRuns& r) -> Started {
                           auto& t = static_cast<OtherPrograms&>(r);
                           fs::remove(t.tsc() + "/BBSTSC.CFG");
                           fs::remove(t.tsc() + "/POSTCALL.BAT");
                           return {{"tsc-cfg"}, t.tsc(), kAnswers};
                         },
                         0, "All config file created.", [](RootRuns&) {}},
        OtherProgramCase{
            "show_page_a_link",
            [](RootRuns& r) -> Started {
              auto& t = static_cast<OtherPrograms&>(r);
              t.make_web();
              t.link_as_board_user(t.roots.dir.file("HELLO9.BBS"), t.web() + "/callers.html");
              return {{"tsc-show", "--html", t.web() + "/callers.html", t.board.screen()}, t.tsc()};
            },
            1, "callers.html", [](RootRuns&) {}},
        OtherProgramCase{
            "show_display_file_a_link_to_a_secret",
            [](RootRuns& r) -> Started {
              auto& t = static_cast<OtherPrograms&>(r);
              t.make_web();
              t.link_as_board_user(t.roots.dir.file("SECRET"), t.tsc() + "/CALLERS.BBS");
              return {{"tsc-show", "--html", t.web() + "/callers.html", "CALLERS.BBS"}, t.tsc()};
            },
            1, "CALLERS.BBS", [](RootRuns&) {}},
        // The page is the board user's, so that its next tsc-post --html
        // can replace it.
        OtherProgramCase{
            "show_page_made_for_the_boards_user",
            [](RootRuns& r) -> Started {
              auto& t = static_cast<OtherPrograms&>(r);
              t.make_web();
              return {{"tsc-show", "--html", t.web() + "/callers.html", t.board.screen()}, t.tsc()};
            },
            0, "",
            [](RootRuns& t) {
              const RunResult next = t.as(t.board_user,
                                          {bin_path("tsc-post"), t.board.drive_option(), "--html",
                                           t.board.drive() + "/WWW/callers.html"},
                                          t.tsc());
              EXPECT_EQ(next.exit_code, 0) << next.err;
            }},
        // A pipe in the display file's place is no display file: refused at
        // once, not waited on.
        OtherProgramCase{"show_display_file_a_pipe",
                         [](RootRuns& r) -> Started {
                           auto& t = static_cast<OtherPrograms&>(r);
                           mkfifo((t.tsc() + "/PIPE.BBS").c_str(), 0644);
                           chown((t.tsc() + "/PIPE.BBS").c_str(), t.board_user.uid(),
                                 t.board_user.gid());
                           return {{"tsc-show", "PIPE.BBS"}, t.tsc()};
                         },
                         1, "PIPE.BBS: is not a regular file", [](RootRuns&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the lock ----------------------------------------------------------------

// What another local user can do with the program directory's lock file: a
// run must neither wait for it nor let it stand.
struct LockCase {
  const char* name;
  // The lock file before the run: none, or one another run's version left.
  mode_t old_mode;  // 0: none
};

void PrintTo(const LockCase& c, std::ostream* os) {
  *os << c.name;
}

class LockOfAnotherUser : public RootRuns, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockOfAnotherUser, CannotBeHeldByAnotherUser) {
  const std::string lock = tsc() + "/TSC-POST.LCK";
  if (GetParam().old_mode != 0) {
    post::test::write_bytes(lock, "");
    chown(lock.c_str(), board_user.uid(), board_user.gid());
    chmod(lock.c_str(), GetParam().old_mode);
  } else {
    ASSERT_EQ(as(board_user, {bin_path("tsc-post"), board.drive_option()}, tsc()).exit_code, 0);
  }
  // The other user tries to hold it (flock(1)); it can only where it can
  // open the file.
  TempDir out;
  Background holder(other_user.as_user({find_on_path("flock"), lock, "sleep", "30"}), "/",
                    out.file("out"), out.file("err"));
  // Until it holds the file's lock, or has given up.
  const std::string inode = ":" + std::to_string(status_of(lock).st_ino) + " ";
  EXPECT_TRUE(wait_until(10, [&] {
    return !holder.running() || file_bytes("/proc/locks").find(inode) != std::string::npos;
  }));
  board.add_call("LATE CALLER");
  const auto start = std::chrono::steady_clock::now();
  const RunResult run = as(board_user, {bin_path("tsc-post"), board.drive_option()}, tsc(), "", 15);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5);
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
  const struct stat st = status_of(lock);
  EXPECT_EQ(st.st_uid, board_user.uid());
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LockOfAnotherUser,
                         ::testing::Values(LockCase{"made_by_the_run", 0},
                                           LockCase{"left_open_to_everyone", 0644},
                                           LockCase{"left_writable_by_everyone", 0666}),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock held by something that is no run of tsc-post: --check says so.
TEST_F(RootRuns, CheckSaysWhenTheLockIsHeldByWhatIsNoRun) {
  ASSERT_EQ(as(board_user, {bin_path("tsc-post"), board.drive_option()}, tsc()).exit_code, 0);
  TempDir out;
  Background holder(
      board_user.as_user({find_on_path("flock"), tsc() + "/TSC-POST.LCK", "sleep", "30"}), "/",
      out.file("out"), out.file("err"));
  ASSERT_TRUE(wait_until(10, [&] {
    return file_bytes("/proc/locks")
               .find(":" + std::to_string(status_of(tsc() + "/TSC-POST.LCK").st_ino) + " ") !=
           std::string::npos;
  }));
  const RunResult check =
      as(board_user, {bin_path("tsc-post"), board.drive_option(), "--check"}, tsc());
  EXPECT_NE(check.out.find("FAIL lock: " + tsc() + "/TSC-POST.LCK: is held by process "),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("(flock), no run of tsc-post"), std::string::npos) << check.out;
}

// ---- a sparse log --------------------------------------------------------

// The board's log, today's calls and then a long hole (truncate -s by the
// board's user): its copy takes no more of the disk than the log does, the
// first copy and one written over alike.
TEST_F(RootRuns, ASparseLogsCopyKeepsItsHoles) {
  const std::string log = board.log();
  ASSERT_EQ(truncate(log.c_str(), 256 << 20), 0);
  for (int run_number = 0; run_number < 2; ++run_number) {
    const RunResult run = as_root("tsc-post", {board.drive_option()}, tsc(), 60);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const struct stat copy = status_of(tsc() + "/ACTIVITY.1");
    EXPECT_EQ(copy.st_size, 256 << 20);
    EXPECT_LE(copy.st_blocks, status_of(log).st_blocks + 64) << "run " << run_number;
  }
  EXPECT_NE(file_bytes(board.screen()).find("JOHN SMITH"), std::string::npos);
}

// A copy written over in place that fails (a limit on file sizes, as a full
// disk would stop it) is cut back to the size it had.
TEST_F(RootRuns, AFailedCopyInPlaceIsCutBackToItsOldSize) {
  ASSERT_EQ(as(board_user, {bin_path("tsc-post"), board.drive_option()}, tsc()).exit_code, 0);
  const off_t old_size = status_of(tsc() + "/ACTIVITY.1").st_size;
  std::string grown = file_bytes(board.log());
  while (grown.size() < (512u << 10)) grown = post::test::with_call(grown, "ANOTHER CALLER");
  post::test::write_bytes(board.log(), grown);
  chown(board.log().c_str(), board_user.uid(), board_user.gid());
  FaultRun run;
  run.program = "/usr/bin/setpriv";
  run.args = {"--reuid=" + board_user.name(), "--regid=" + board_user.name(), "--init-groups",
              bin_path("tsc-post"), board.drive_option()};
  run.cwd = tsc();
  TempDir out;
  run.error_file = out.file("errors");
  run.file_size_limit = 256 << 10;
  EXPECT_EQ(run_with_streams(run), 1);
  EXPECT_NE(file_bytes(run.error_file).find("copy the log"), std::string::npos)
      << file_bytes(run.error_file);
  EXPECT_EQ(status_of(tsc() + "/ACTIVITY.1").st_size, old_size);
}

// ---- faults at the system call -------------------------------------------

// `command` under strace, each call of `syscall` made to fail as `inject`
// (strace's -e inject=) says. A sanitizer build's leak checker cannot work
// under ptrace, so it is off for these runs.
RunResult run_traced(const std::string& syscall, const std::string& inject,
                     const std::vector<std::string>& command, const std::string& cwd) {
  std::vector<std::string> args = {"-f", "-qq",
                                   "-o", "/dev/null",
                                   "-e", "trace=" + syscall,
                                   "-e", "inject=" + syscall + ":" + inject};
  args.insert(args.end(), command.begin(), command.end());
  RunOptions options;
  options.cwd = cwd;
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env = {std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                 "detect_leaks=0"};
  return run_program(find_on_path("strace"), args, options);
}

// Where the file system takes no flock (an NFS mount without its lock
// manager), each output still appears whole and leaves no temporary file:
// strace makes every flock after the run's own lock fail with ENOLCK.
TEST_F(RootRuns, WithoutFlockEveryOutputIsWrittenAndNoTemporaryFileStays) {
  TSC_SKIP_WITHOUT("strace");
  const std::string web = board.drive() + "/WWW";
  fs::create_directories(web);
  give_tree_to(web, board_user.uid(), board_user.gid());
  for (int run_number = 0; run_number < 2; ++run_number) {
    const RunResult post =
        run_traced("flock", "error=ENOLCK:when=2+",
                   board_user.as_user({bin_path("tsc-post"), board.drive_option(), "--html",
                                       web + "/callers.html"}),
                   tsc());
    EXPECT_EQ(post.exit_code, 0) << post.err;
    const RunResult show = run_traced(
        "flock", "error=ENOLCK",
        board_user.as_user({bin_path("tsc-show"), "--ansi", web + "/callers.ans", "CALLERS.BBS"}),
        tsc());
    EXPECT_EQ(show.exit_code, 0) << show.err;
  }
  EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
  EXPECT_NE(file_bytes(web + "/callers.html").find("<html"), std::string::npos);
  EXPECT_FALSE(file_bytes(web + "/callers.ans").empty());
  for (const auto& e : fs::recursive_directory_iterator(board.drive())) {
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
  }
}

// A page root writes in root's own web directory keeps the owner and mode
// the web server reads it by; where the owner cannot be given (strace makes
// fchown fail), the old page stays.
TEST_F(RootRuns, APageThatCannotKeepItsOwnerIsKept) {
  TSC_SKIP_WITHOUT("strace");
  TempDir web;
  chmod(web.path().c_str(), 0755);
  const std::string page = web.file("callers.html");
  write_as_root(page, "the old page", 0640);
  chown(page.c_str(), other_user.uid(), other_user.gid());
  // The display file in root's own directory too, so that root stays root.
  const std::string shown = roots.dir.file("CALLERS.BBS");
  write_as_root(shown, file_bytes(board.screen()), 0644);
  const RunResult failed =
      run_traced("fchown", "error=EPERM", {bin_path("tsc-show"), "--html", page, shown}, "/");
  EXPECT_EQ(failed.exit_code, 1) << failed.err;
  EXPECT_NE(failed.err.find(page), std::string::npos) << failed.err;
  EXPECT_EQ(file_bytes(page), "the old page");
  const RunResult run = as_root("tsc-show", {"--html", page, shown}, "/");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(file_bytes(page).find("<html"), std::string::npos);
  const struct stat st = status_of(page);
  EXPECT_EQ(st.st_uid, other_user.uid());
  EXPECT_EQ(st.st_gid, other_user.gid());
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  for (const auto& e : fs::directory_iterator(web.path())) {
    EXPECT_EQ(e.path().filename(), "callers.html");
  }
}

}  // namespace
}  // namespace tsc::test
