// tsc-post --check on scratch boards, each broken in one way: the real
// program, started by the tests' launcher as the board's user (uid 65534,
// through setpriv, when the suite runs as root) and as root itself, which
// checks as the program directory's owner. The check must name the broken
// setup on its line, change nothing on the disk (the whole tree compared
// before and after: names, types, sizes, modes, owners, times, contents),
// and agree with a real run of the same options started after it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "post/board_layout.h"
#include "support/process.h"

namespace tsc::post::test {
namespace {

namespace fs = std::filesystem;
using tsc::test::RunResult;

// Everything of the tree that a change would show: one line an entry.
std::string tree_state(const std::string& root) {
  std::vector<std::string> lines;
  auto describe = [&](const fs::path& path) {
    struct stat st;
    // lstat describes a link itself and not its target, so swapping a file for a link shows, and a
    // link that leads nowhere still gets its line.
    if (lstat(path.c_str(), &st) != 0) {
      lines.push_back(path.string() + " gone");
      return;
    }
    std::ostringstream line;
    // The change time is there because a program cannot simply set it back as it can the
    // modification time: rewriting the same bytes, or a chmod undone afterwards, still shows. The
    // access time is left out, since merely reading a file may move it.
    line << path.lexically_relative(root).string() << " mode " << std::oct << st.st_mode << std::dec
         << " owner " << st.st_uid << ":" << st.st_gid << " links " << st.st_nlink << " size "
         << st.st_size << " mtime " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " ctime "
         << st.st_ctim.tv_sec << "." << st.st_ctim.tv_nsec;
    // Contents are read from regular files alone. Opening a pipe for reading would wait for a
    // writer, and one of the cases below puts a pipe where the log was.
    if (S_ISREG(st.st_mode)) line << " bytes " << file_bytes(path);
    if (S_ISLNK(st.st_mode)) line << " -> " << fs::read_symlink(path).string();
    lines.push_back(line.str());
  };
  // The iterator yields what lies below the root but not the root itself, so that is described
  // separately.
  describe(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) describe(entry.path());
  // Directory order is unspecified, and two listings of an unchanged tree must compare equal.
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// A final newline adds no empty line: "a\nb\n" gives two lines and empty text gives none. The
// count of checks in check_and_run relies on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The check's line of that name, or "".
std::string line_named(const std::string& out, const std::string& name) {
  for (const std::string& line : lines_of(out)) {
    // The name starts after a state of five characters, as in "FAIL lock: ". The size test keeps
    // compare from throwing on a short line, and the ": " keeps a name from matching a longer one
    // that begins with it.
    if (line.size() > 5 && line.compare(5, name.size() + 2, name + ": ") == 0) return line;
  }
  return "";
}

// A web directory in the board's tree, where the page and the art go.
std::string web_dir(const BoardLayout& b) {
  return b.drive() + "/WWW";
}

void make_web_dir(const BoardLayout& b) {
  fs::create_directories(web_dir(b));
  // Made by root, the directory would belong to root and the board's user could not write in it.
  if (geteuid() == 0) chown(web_dir(b).c_str(), 65534, 65534);
}

void mark_the_call(const BoardLayout& b) {
  write_bytes(b.program_dir() + "/CALLDONE.FLG", "call ended \r\n");
}

// Every option a run may be given: the mark, the JSON and the status file,
// the page, the art.
std::vector<std::string> every_output(const BoardLayout& b) {
  return {b.drive_option(), "--marker",
          "--json",         "C:\\BBS\\TSC\\CALLS.JSN",
          "--status",       "C:\\BBS\\TSC\\STATUS.JSN",
          "--html",         web_dir(b) + "/callers.html",
          "--refresh",      "300",
          "--ansi",         web_dir(b) + "/callers.ans"};
}

// The check's words for what is known only as the test runs: the drive,
// the board's user, and how a fix command runs as that user or as root,
// written for the sysop who started the check (as root, or as the user).
std::string in_words(std::string text, const BoardLayout& b, bool as_root) {
  const std::string user = board_user_name();
  const std::pair<std::string, std::string> words[] = {
      {"{C}", b.drive()},
      {"{U}", user},
      {"{as U}", as_root ? "runuser -u " + user + " -- " : ""},
      {"{sudo}", as_root ? "" : "sudo "},
  };
  for (const auto& [from, to] : words) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
  }
  return text;
}

struct CheckCase {
  const char* name;
  std::function<void(const BoardLayout&)> spoil;
  // The options of the check and of the run.
  std::function<std::vector<std::string>(const BoardLayout&)> args;
  // The check's first FAIL line, whole (in_words above); "" for a good setup.
  const char* line;
  // What to do about a fix that gives no command to run: the test does what
  // its words say, on the board or on the options. Null where every fix the
  // check gives has its command.
  std::function<void(const BoardLayout&, std::vector<std::string>& args)> repair = nullptr;
  // Where the check and the run are started; null: the program directory.
  std::function<std::string(const BoardLayout&)> cwd = nullptr;
  // The first FAIL line when the check is started by root, where it differs.
  const char* root_line = nullptr;
  // The check fails though a run would succeed: the run makes a screen that
  // the board in DOSBox would not see.
  bool run_succeeds = false;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

// The board's drive C: alone.
std::vector<std::string> no_args(const BoardLayout& b) {
  return {b.drive_option()};
}

std::vector<std::string> with_marker(const BoardLayout& b) {
  return {b.drive_option(), "--marker"};
}

// Matches a whole argument, so an option written together with its value, as --drive=C=/path is,
// would not be found by its bare name.
bool given(const std::vector<std::string>& args, const std::string& option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

// For cases whose fault lies in the options, or that have none.
void as_found(const BoardLayout&) {}

// The board's answers to tsc-cfg, for a fix that runs it.
const std::string kAnswers =
    "2\nCallers of today\nC:\\BBS\nC:\\BBS\\TSC\nC:\\BBS\\DISP\\HELLO9.BBS\n";

std::string first_fail(const std::string& out) {
  for (const std::string& line : lines_of(out)) {
    if (line.starts_with("FAIL ")) return line;
  }
  return "";
}

class SetupCheck : public ::testing::TestWithParam<CheckCase> {
 protected:
  RunResult post(const BoardLayout& board, const std::vector<std::string>& args, bool as_root) {
    const std::string cwd = GetParam().cwd ? GetParam().cwd(board) : board.program_dir();
    return as_root ? run_post_as_root(board, args, cwd) : run_post(board, args, cwd);
  }

  RunResult check(const BoardLayout& board, std::vector<std::string> args, bool as_root) {
    args.push_back("--check");
    return post(board, args, as_root);
  }

  // Carries out the fix of one FAIL line: its command, in a shell started
  // as the check was (as root, or as the board's user), or as root where it
  // begins with sudo; or the case's repair for words without a command.
  void carry_out(const std::string& fail, const BoardLayout& board, std::vector<std::string>& args,
                 bool as_root) {
    const std::size_t at = fail.find("; fix: ");
    ASSERT_NE(at, std::string::npos) << fail;
    const std::string fix = fail.substr(at + 7);
    const std::size_t colon = fix.find(": ");
    if (colon == std::string::npos) {
      ASSERT_TRUE(GetParam().repair) << "a fix without a command, and no repair: " << fail;
      GetParam().repair(board, args);
      return;
    }
    std::string command = fix.substr(colon + 2);
    bool root = as_root;
    if (command.starts_with("sudo ")) {
      if (geteuid() != 0) GTEST_SKIP() << "the fix needs root: " << command;
      command.erase(0, 5);
      root = true;
    }
    std::vector<std::string> shell = {"/bin/sh", "-c", command};
    if (!root && geteuid() == 0) {
      shell.insert(shell.begin(),
                   {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    tsc::test::RunOptions options;
    options.cwd = GetParam().cwd ? GetParam().cwd(board) : board.program_dir();
    options.input = kAnswers;
    const std::string bin = geteuid() == 0
                                ? tsc::test::runnable_for(65534, tsc::test::bin_path("tsc-cfg"))
                                : tsc::test::bin_path("tsc-cfg");
    options.env = {"PATH=" + bin.substr(0, bin.rfind('/')) + ":/usr/sbin:/usr/bin:/sbin:/bin"};
    const std::vector<std::string> rest(shell.begin() + 1, shell.end());
    const RunResult done = tsc::test::run_program(shell[0], rest, options);
    EXPECT_EQ(done.exit_code, 0) << "the fix failed: " << command << "\n" << done.out << done.err;
  }

  void check_and_run(bool as_root) {
    const CheckCase& c = GetParam();
    BoardLayout board;
    make_web_dir(board);
    mark_the_call(board);
    c.spoil(board);
    std::vector<std::string> args = c.args(board);
    const bool marked = fs::exists(board.program_dir() + "/CALLDONE.FLG");

    const std::string before = tree_state(board.drive());
    RunResult checked = check(board, args, as_root);
    EXPECT_EQ(tree_state(board.drive()), before) << "the check changed the board's tree";

    const bool good = std::string(c.line).empty();
    EXPECT_EQ(checked.exit_code, good ? 0 : 1) << checked.out << checked.err;
    EXPECT_EQ(checked.err, "");
    const std::vector<std::string> lines = lines_of(checked.out);
    for (const std::string& line : lines) {
      const std::string state = line.substr(0, 5);
      EXPECT_TRUE(state == "ok   " || state == "FAIL " || state == "skip ") << line;
      if (state == "FAIL ") {
        EXPECT_NE(line.find("; fix: "), std::string::npos) << line;
      }
      if (good) {
        EXPECT_EQ(state, "ok   ") << line;
      }
    }
    if (good) {
      std::vector<std::string> names = {
          "user",       "program directory", "POSTCALL.BAT",       "drive map",
          "BBSTSC.CFG", "board's log",       "screen's directory", "screen",
          "lock",       "call mark",         "generation"};
      if (given(args, "--json")) names.push_back("JSON file");
      if (given(args, "--status")) names.push_back("status file");
      if (given(args, "--html")) names.push_back("web page");
      if (given(args, "--ansi")) names.push_back("ANSI art");
      EXPECT_EQ(lines.size(), names.size()) << checked.out;
      for (const std::string& name : names) {
        EXPECT_NE(line_named(checked.out, name), "") << name << " is not checked:\n" << checked.out;
      }
    } else {
      const char* line = as_root && c.root_line != nullptr ? c.root_line : c.line;
      EXPECT_EQ(first_fail(checked.out), in_words(line, board, as_root)) << checked.out;
    }
    // Started by root in the board's own program directory, it checks as
    // the board's user.
    struct stat dir;
    if (as_root && c.cwd == nullptr && stat(board.program_dir().c_str(), &dir) == 0 &&
        dir.st_uid != 0) {
      EXPECT_EQ(line_named(checked.out, "user"), "ok   user: runs as " + board_user_name() +
                                                     ", the owner of " + board.program_dir() +
                                                     ", as a run started by root")
          << checked.out;
    }

    // A run of the same options, on a board spoilt the same way, does what
    // the check said it would: succeed, or fail (exit status 1, or 3 when it
    // cannot take the mark either).
    {
      BoardLayout same;
      make_web_dir(same);
      mark_the_call(same);
      c.spoil(same);
      const RunResult run = post(same, c.args(same), as_root);
      EXPECT_EQ(run.exit_code == 0, good || c.run_succeeds) << run.err << "\nthe check said:\n"
                                                            << checked.out;
      EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1 || run.exit_code == 3) << run.exit_code;
    }

    // Every fix the check gives, carried out, until the check passes.
    std::string said = checked.out;
    for (int round = 0; round < 5 && checked.exit_code != 0; ++round) {
      for (const std::string& line : lines_of(checked.out)) {
        if (!line.starts_with("FAIL ")) continue;
        ASSERT_NO_FATAL_FAILURE(carry_out(line, board, args, as_root));
        if (IsSkipped()) return;
      }
      checked = check(board, args, as_root);
      said += "--- after the fixes:\n" + checked.out;
    }
    EXPECT_EQ(checked.exit_code, 0) << said;
    const RunResult run = post(board, args, as_root);
    EXPECT_EQ(run.exit_code, 0) << run.err << "\nthe check said:\n" << said;
    if (good) {
      EXPECT_EQ(file_bytes(board.screen()), marked ? board.expected_screen() : kOldScreen);
    }
  }
};

TEST_P(SetupCheck, AsTheBoardsUserNamesWhatStopsARunAndItsFixWorks) {
  check_and_run(false);
}

TEST_P(SetupCheck, AsRootChecksAsTheOwnerOfTheProgramDirectory) {
  // Only a suite running as root can start the program as root; the other test covers the board's
  // user either way.
  if (geteuid() != 0) GTEST_SKIP() << "runs tsc-post as root; the suite does not run as root";
  check_and_run(true);
}

void write_the_log(const BoardLayout& b, std::vector<std::string>&) {
  fs::remove(b.log());
  write_bytes(b.log(), todays_log());
}

void give_the_program_dir(const BoardLayout& b, std::vector<std::string>& args) {
  args.push_back("--program-dir");
  args.push_back(b.program_dir());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupCheck,
    ::testing::Values(
        CheckCase{"good_setup", as_found, every_output, ""},
        CheckCase{"good_setup_without_a_mark",
                  [](const BoardLayout& b) { fs::remove(b.program_dir() + "/CALLDONE.FLG"); },
                  with_marker, ""},
        CheckCase{"drive_not_mapped", as_found,
                  [](const BoardLayout&) { return std::vector<std::string>{"--drive=D=/srv/d"}; },
                  "FAIL drive map: {C}/BBS/TSC/POSTCALL.BAT: the activity directory \"C:\\BBS\" "
                  "drive C: has no --drive setting; fix: give --drive LETTER=DIR for the drive the "
                  "path names, DIR where the emulator has that drive",
                  [](const BoardLayout& b, std::vector<std::string>& args) {
                    args.push_back(b.drive_option());
                  }},
        CheckCase{"drive_not_there", as_found,
                  [](const BoardLayout& b) {
                    return std::vector<std::string>{"--program-dir", b.program_dir(),
                                                    "--drive=C=/nonexistent/drive"};
                  },
                  "FAIL drive map: /nonexistent/drive: No such file or directory; fix: give "
                  "--drive the directory where the emulator has that drive",
                  [](const BoardLayout& b, std::vector<std::string>& args) {
                    args = {"--program-dir", b.program_dir(), b.drive_option()};
                  }},
        CheckCase{"postcall_bat_edited",
                  [](const BoardLayout& b) {
                    std::string bat = file_bytes(b.program_dir() + "/POSTCALL.BAT");
                    bat.replace(bat.find("BBSTSC2.EXE"), 11, "BBSTSC2.COM");
                    write_bytes(b.program_dir() + "/POSTCALL.BAT", bat);
                  },
                  no_args,
                  "FAIL POSTCALL.BAT: {C}/BBS/TSC/POSTCALL.BAT: line 3 is \"BBSTSC2.COM\" where "
                  "tsc-cfg writes \"BBSTSC2.EXE\"; it is not the file tsc-cfg writes; fix: write it "
                  "again with tsc-cfg, from its five answers, in the program directory: cd "
                  "{C}/BBS/TSC && {as U}tsc-cfg"},
        CheckCase{"configuration_missing",
                  [](const BoardLayout& b) { fs::remove(b.program_dir() + "/BBSTSC.CFG"); },
                  no_args,
                  "FAIL BBSTSC.CFG: {C}/BBS/TSC/bbstsc.cfg: No such file or directory; fix: write "
                  "it with tsc-cfg, from its five answers, in the program directory: cd "
                  "{C}/BBS/TSC && {as U}tsc-cfg"},
        CheckCase{
            "configuration_cut_short",
            [](const BoardLayout& b) { write_bytes(b.program_dir() + "/BBSTSC.CFG", "2\r\n"); },
            no_args,
            "FAIL generation: {C}/BBS/TSC/BBSTSC.CFG: Input past end of file; fix: correct the "
            "file the stop names; for BBSTSC.CFG write it again with tsc-cfg, from its five "
            "answers, in the program directory: cd {C}/BBS/TSC && {as U}tsc-cfg"},
        CheckCase{"board_log_missing", [](const BoardLayout& b) { fs::remove(b.log()); }, no_args,
                  "FAIL board's log: {C}/BBS/ACTIVITY.1: No such file or directory; fix: the "
                  "board writes it at its first call; log on to the board once",
                  write_the_log},
        CheckCase{"board_directory_mistyped", as_found,
                  [](const BoardLayout& b) {
                    return std::vector<std::string>{b.drive_option(), "--activity-dir",
                                                    "C:\\BSS"};
                  },
                  "FAIL board's log: {C}/BSS: No such file or directory; fix: the board's "
                  "directory is not there; correct the answer tsc-cfg was given, or "
                  "--activity-dir",
                  [](const BoardLayout& b, std::vector<std::string>& args) {
                    args = {b.drive_option()};
                  }},
        CheckCase{"board_log_a_pipe",
                  [](const BoardLayout& b) {
                    fs::remove(b.log());
                    mkfifo(b.log().c_str(), 0644);
                    if (geteuid() == 0) chown(b.log().c_str(), 65534, 65534);
                  },
                  no_args,
                  "FAIL board's log: {C}/BBS/ACTIVITY.1: is not a regular file (a pipe or a "
                  "device); nothing is read; fix: give the board's own log, a regular file, in "
                  "its place",
                  write_the_log},
        CheckCase{
            "one_node_logged_twice", as_found,
            [](const BoardLayout& b) {
              return std::vector<std::string>{b.drive_option(), "--log", b.log(), "--log", b.log()};
            },
            "FAIL board's log: {C}/BBS/ACTIVITY.1: is a second log of node 1; name each node's "
            "log once; fix: give each node's log once, with one --log for each node",
            [](const BoardLayout& b, std::vector<std::string>& args) {
              args = {b.drive_option(), "--log", b.log()};
            }},
        CheckCase{"program_directory_read_only",
                  [](const BoardLayout& b) { chmod(b.program_dir().c_str(), 0555); }, no_args,
                  "FAIL program directory: {C}/BBS/TSC: Permission denied; fix: give its owner "
                  "the right to make files in it: {as U}chmod u+rwx {C}/BBS/TSC"},
        // Started in another directory: nothing there may be given away or
        // removed by a fix.
        CheckCase{"started_in_the_root_directory", as_found,
                  [](const BoardLayout&) { return std::vector<std::string>{}; },
                  "FAIL program directory: /: holds neither BBSTSC.CFG nor POSTCALL.BAT, so it is "
                  "no program directory (the current directory is the program directory unless "
                  "--program-dir names one); fix: run tsc-post in the program directory, or name "
                  "it with --program-dir; a program directory is {U}'s (chown), who writes its "
                  "files there with tsc-cfg",
                  [](const BoardLayout& b, std::vector<std::string>& args) {
                    args = {b.drive_option()};
                    give_the_program_dir(b, args);
                  },
                  [](const BoardLayout&) { return std::string("/"); },
                  "FAIL program directory: /: holds neither BBSTSC.CFG nor POSTCALL.BAT, so it is "
                  "no program directory (the current directory is the program directory unless "
                  "--program-dir names one); fix: run tsc-post in the program directory, or name "
                  "it with --program-dir; a program directory is root's, who writes its files "
                  "there with tsc-cfg"},
        CheckCase{"started_in_another_directory", as_found, no_args,
                  "FAIL program directory: {C}: holds neither BBSTSC.CFG nor POSTCALL.BAT, so it "
                  "is no program directory (the current directory is the program directory "
                  "unless --program-dir names one); fix: run tsc-post in the program directory, "
                  "or name it with --program-dir; a program directory is {U}'s, who writes its "
                  "files there with tsc-cfg",
                  give_the_program_dir, [](const BoardLayout& b) { return b.drive(); }},
        // Made by root by mistake: the board's user may not write it, and a
        // run started by root, which stays root there, reads none of the
        // board's files in it.
        CheckCase{"program_directory_root_owned",
                  [](const BoardLayout& b) { chown(b.program_dir().c_str(), 0, 0); }, no_args,
                  "FAIL program directory: {C}/BBS/TSC: Permission denied; fix: give it to {U}, "
                  "who runs tsc-post: {sudo}chown {U} {C}/BBS/TSC",
                  nullptr, nullptr,
                  "FAIL POSTCALL.BAT: {C}/BBS/TSC/POSTCALL.BAT: is {U}'s: a run started by root "
                  "reads only the files of root and of the user it is made as; fix: give the "
                  "program directory to {U}, whose files are in it: chown {U} {C}/BBS/TSC"},
        CheckCase{"screen_directory_missing",
                  [](const BoardLayout& b) { fs::remove_all(b.drive() + "/BBS/DISP"); }, no_args,
                  "FAIL screen's directory: {C}/BBS/DISP: No such file or directory; fix: make "
                  "the directory as {U}, or correct the path: {as U}mkdir -p {C}/BBS/DISP"},
        CheckCase{"screen_directory_root_owned",
                  [](const BoardLayout& b) { chown((b.drive() + "/BBS/DISP").c_str(), 0, 0); },
                  no_args,
                  "FAIL screen's directory: {C}/BBS/DISP: Permission denied; fix: give it to {U}, "
                  "who runs tsc-post: {sudo}chown {U} {C}/BBS/DISP"},
        CheckCase{"screen_name_mistyped", as_found,
                  [](const BoardLayout& b) {
                    return std::vector<std::string>{b.drive_option(), "--screen",
                                                    "C:\\BBS\\DISP\\HELO9.BBS"};
                  },
                  "FAIL screen: {C}/BBS/DISP/HELO9.BBS: is not there yet: the board shows what it "
                  "had until a run makes it, and DOSBox sees a file the host makes while it runs "
                  "only after RESCAN; fix: if the name is right, make it before the board starts: "
                  "{as U}touch {C}/BBS/DISP/HELO9.BBS",
                  nullptr, nullptr, nullptr, true},
        CheckCase{"screen_read_only",
                  [](const BoardLayout& b) {
                    chmod(b.screen().c_str(), 0444);
                    chmod((b.drive() + "/BBS/DISP").c_str(), 0555);
                  },
                  no_args,
                  "FAIL screen's directory: {C}/BBS/DISP/HELLO9.BBS: is read-only (its owner's "
                  "write bit is clear); it is kept as it is; fix: give it its owner's write bit to "
                  "have it replaced: {as U}chmod u+w {C}/BBS/DISP/HELLO9.BBS"},
        CheckCase{"screen_a_link",
                  [](const BoardLayout& b) {
                    fs::rename(b.screen(), b.drive() + "/BBS/HELLO9.OLD");
                    fs::create_symlink("../HELLO9.OLD", b.screen());
                  },
                  no_args,
                  "FAIL screen's directory: {C}/BBS/DISP/HELLO9.BBS: is a symbolic link; nothing "
                  "is written through it; fix: put a copy of what the link names in its place: "
                  "{as U}cp --remove-destination \"$(readlink -f {C}/BBS/DISP/HELLO9.BBS)\" "
                  "{C}/BBS/DISP/HELLO9.BBS"},
        CheckCase{"lock_out_of_reach",
                  [](const BoardLayout& b) {
                    write_bytes(b.program_dir() + "/TSC-POST.LCK", "");
                    chmod((b.program_dir() + "/TSC-POST.LCK").c_str(), 0);
                  },
                  no_args,
                  "FAIL lock: {C}/BBS/TSC/TSC-POST.LCK: Permission denied; fix: remove it; the "
                  "next run makes it anew: {as U}rm {C}/BBS/TSC/TSC-POST.LCK"},
        CheckCase{"mark_that_cannot_be_taken",
                  [](const BoardLayout& b) {
                    fs::remove(b.program_dir() + "/CALLDONE.FLG");
                    fs::create_directory(b.program_dir() + "/calldone.flg");
                    if (geteuid() == 0) {
                      chown((b.program_dir() + "/calldone.flg").c_str(), 65534, 65534);
                    }
                  },
                  with_marker,
                  "FAIL call mark: {C}/BBS/TSC/calldone.flg: Is a directory; fix: remove it: "
                  "{as U}rm -r {C}/BBS/TSC/calldone.flg"},
        CheckCase{
            "json_directory_missing", as_found,
            [](const BoardLayout& b) {
              return std::vector<std::string>{b.drive_option(), "--json", "C:\\NOWHERE\\CALLS.JSN"};
            },
            "FAIL JSON file: {C}/NOWHERE: No such file or directory; fix: make the directory as "
            "{U}, or correct the path: {as U}mkdir -p {C}/NOWHERE"},
        CheckCase{"status_directory_missing", as_found,
                  [](const BoardLayout& b) {
                    return std::vector<std::string>{b.drive_option(), "--status",
                                                    "C:\\NOWHERE\\STATUS.JSN"};
                  },
                  "FAIL status file: {C}/NOWHERE: No such file or directory; fix: make the "
                  "directory as {U}, or correct the path: {as U}mkdir -p {C}/NOWHERE"},
        CheckCase{"web_directory_missing", [](const BoardLayout& b) { fs::remove_all(web_dir(b)); },
                  every_output,
                  "FAIL web page: {C}/WWW: No such file or directory; fix: make the directory as "
                  "{U}, or correct the path: {as U}mkdir -p {C}/WWW"},
        CheckCase{"art_a_link",
                  [](const BoardLayout& b) {
                    fs::create_symlink(b.screen(), web_dir(b) + "/callers.ans");
                  },
                  every_output,
                  "FAIL ANSI art: {C}/WWW/callers.ans: is a symbolic link; nothing is written "
                  "through it; fix: put a copy of what the link names in its place: {as U}cp "
                  "--remove-destination \"$(readlink -f {C}/WWW/callers.ans)\" "
                  "{C}/WWW/callers.ans"}),
    [](const auto& info) { return std::string(info.param.name); });

// tsc-cfg takes a comma in the message line when the answer is quoted, but
// the generator reads the line only up to its first comma: the check says
// what the list will show, and passes.
TEST(SetupCheckConfig, SaysWhenTheMessageLineIsCutAtAComma) {
  BoardLayout board;
  write_bytes(board.program_dir() + "/BBSTSC.CFG", "OFF\r\n 0 \r\nCallers, of today\r\n");
  const RunResult check = run_post(board, {board.drive_option(), "--check"});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_EQ(line_named(check.out, "BBSTSC.CFG"),
            "ok   BBSTSC.CFG: " + board.program_dir() +
                "/BBSTSC.CFG, 29 bytes; the list's message line shows only \"Callers\": the "
                "generator reads it up to its first comma")
      << check.out;
}

// Each file of the list gets a line of its own name, whichever of them has a
// path with no Linux path; the other is checked all the same, and a run
// writes it.
TEST(SetupCheckOutputs, EachFileOfTheListHasItsOwnLine) {
  struct Case {
    const char* bad_option;
    const char* bad_line;
    const char* good_option;
    const char* good_line;
    const char* good_name;
  };
  for (const Case& c : {Case{"--html", "web page", "--ansi", "ANSI art", "callers.ans"},
                        Case{"--ansi", "ANSI art", "--html", "web page", "callers.html"}}) {
    SCOPED_TRACE(c.bad_option);
    BoardLayout board;
    make_web_dir(board);
    const std::string good = web_dir(board) + "/" + c.good_name;
    const std::vector<std::string> args = {board.drive_option(), c.bad_option, "D:\\X.OUT",
                                           c.good_option, good};
    std::vector<std::string> check_args = args;
    check_args.push_back("--check");
    const RunResult check = run_post(board, check_args);
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(line_named(check.out, c.bad_line),
              "FAIL " + std::string(c.bad_line) + ": " + c.bad_option +
                  " D:\\X.OUT: drive D: has no --drive setting; fix: give --drive LETTER=DIR for "
                  "the drive the path names, DIR where the emulator has that drive")
        << check.out;
    EXPECT_TRUE(line_named(check.out, c.good_line)
                    .starts_with("ok   " + std::string(c.good_line) + ": " + good + " "))
        << check.out;

    const RunResult run = run_post(board, args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "tsc-post: find the paths: " + std::string(c.bad_option) +
                           " D:\\X.OUT: drive D: has no --drive setting\n");
    EXPECT_EQ(file_bytes(board.screen()), board.expected_screen());
    EXPECT_NE(file_bytes(good), "") << c.good_option << " is written all the same";
  }
}

}  // namespace
}  // namespace tsc::post::test
