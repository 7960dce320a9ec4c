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
    if (lstat(path.c_str(), &st) != 0) {
      lines.push_back(path.string() + " gone");
      return;
    }
    std::ostringstream line;
    line << path.lexically_relative(root).string() << " mode " << std::oct << st.st_mode << std::dec
         << " owner " << st.st_uid << ":" << st.st_gid << " links " << st.st_nlink << " size "
         << st.st_size << " mtime " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " ctime "
         << st.st_ctim.tv_sec << "." << st.st_ctim.tv_nsec;
    if (S_ISREG(st.st_mode)) line << " bytes " << file_bytes(path);
    if (S_ISLNK(st.st_mode)) line << " -> " << fs::read_symlink(path).string();
    lines.push_back(line.str());
  };
  describe(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) describe(entry.path());
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The check's line of that name, or "".
std::string line_named(const std::string& out, const std::string& name) {
  for (const std::string& line : lines_of(out)) {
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
  if (geteuid() == 0) chown(web_dir(b).c_str(), 65534, 65534);
}

void mark_the_call(const BoardLayout& b) {
  write_bytes(b.program_dir() + "/CALLDONE.FLG", "call ended \r\n");
}

// Every option a run may be given: the mark, the JSON file, the page, the art.
std::vector<std::string> every_output(const BoardLayout& b) {
  return {b.drive_option(), "--marker",
          "--json",         "C:\\BBS\\TSC\\CALLS.JSN",
          "--html",         web_dir(b) + "/callers.html",
          "--refresh",      "300",
          "--ansi",         web_dir(b) + "/callers.ans"};
}

struct CheckCase {
  const char* name;
  std::function<void(const BoardLayout&)> spoil;
  // The options of the check and of the run.
  std::function<std::vector<std::string>(const BoardLayout&)> args;
  const char* line;  // the check that fails; "" for a good setup
  const char* says;  // in that line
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

bool given(const std::vector<std::string>& args, const std::string& option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

void as_found(const BoardLayout&) {}

class SetupCheck : public ::testing::TestWithParam<CheckCase> {
 protected:
  void check_and_run(bool as_root) {
    BoardLayout board;
    make_web_dir(board);
    mark_the_call(board);
    GetParam().spoil(board);
    const std::vector<std::string> args = GetParam().args(board);
    const bool marked = fs::exists(board.program_dir() + "/CALLDONE.FLG");
    std::vector<std::string> check_args = args;
    check_args.push_back("--check");

    const std::string before = tree_state(board.drive());
    const RunResult check =
        as_root ? run_post_as_root(board, check_args) : run_post(board, check_args);
    EXPECT_EQ(tree_state(board.drive()), before) << "the check changed the board's tree";

    const bool good = std::string(GetParam().line).empty();
    EXPECT_EQ(check.exit_code, good ? 0 : 1) << check.out << check.err;
    EXPECT_EQ(check.err, "");
    const std::vector<std::string> lines = lines_of(check.out);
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
          "user",        "POSTCALL.BAT",       "drive map", "program directory", "BBSTSC.CFG",
          "board's log", "screen's directory", "lock",      "call mark",         "generation"};
      if (given(args, "--json")) names.push_back("JSON file");
      if (given(args, "--html")) names.push_back("web page");
      if (given(args, "--ansi")) names.push_back("ANSI art");
      EXPECT_EQ(lines.size(), names.size()) << check.out;
      for (const std::string& name : names) {
        EXPECT_NE(line_named(check.out, name), "") << name << " is not checked:\n" << check.out;
      }
    } else {
      const std::string named = line_named(check.out, GetParam().line);
      EXPECT_EQ(named.substr(0, 5), "FAIL ") << check.out;
      EXPECT_NE(named.find(GetParam().says), std::string::npos) << check.out;
    }
    if (as_root) {
      EXPECT_EQ(line_named(check.out, "user"), "ok   user: runs as nobody, the owner of " +
                                                   board.program_dir() +
                                                   ", as a run started by root")
          << check.out;
    }

    // A run of the same options does what the check said it would: succeed,
    // or fail (exit status 1, or 3 when it cannot take the mark either).
    const RunResult run = as_root ? run_post_as_root(board, args) : run_post(board, args);
    EXPECT_EQ(run.exit_code == 0, check.exit_code == 0) << run.err << "\nthe check said:\n"
                                                        << check.out;
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1 || run.exit_code == 3) << run.exit_code;
    if (good) {
      EXPECT_EQ(file_bytes(board.screen()), marked ? board.expected_screen() : kOldScreen);
    }
  }
};

TEST_P(SetupCheck, AsTheBoardsUserNamesWhatStopsARunAndChangesNothing) {
  check_and_run(false);
}

TEST_P(SetupCheck, AsRootChecksAsTheOwnerOfTheProgramDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "runs tsc-post as root; the suite does not run as root";
  check_and_run(true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupCheck,
    ::testing::Values(
        CheckCase{"good_setup", as_found, every_output, "", ""},
        CheckCase{"good_setup_without_a_mark",
                  [](const BoardLayout& b) { fs::remove(b.program_dir() + "/CALLDONE.FLG"); },
                  with_marker, "", ""},
        CheckCase{"drive_not_mapped", as_found,
                  [](const BoardLayout&) { return std::vector<std::string>{"--drive=D=/srv/d"}; },
                  "drive map", "drive C: has no --drive setting"},
        CheckCase{"drive_not_there", as_found,
                  [](const BoardLayout& b) {
                    return std::vector<std::string>{"--program-dir", b.program_dir(),
                                                    "--drive=C=/nonexistent/drive"};
                  },
                  "drive map", "/nonexistent/drive: No such file or directory"},
        CheckCase{"postcall_bat_edited",
                  [](const BoardLayout& b) {
                    std::string bat = file_bytes(b.program_dir() + "/POSTCALL.BAT");
                    bat.replace(bat.find("BBSTSC2.EXE"), 11, "BBSTSC2.COM");
                    write_bytes(b.program_dir() + "/POSTCALL.BAT", bat);
                  },
                  no_args, "POSTCALL.BAT", "line 3 is \"BBSTSC2.COM\""},
        CheckCase{"configuration_missing",
                  [](const BoardLayout& b) { fs::remove(b.program_dir() + "/BBSTSC.CFG"); },
                  no_args, "BBSTSC.CFG", "No such file or directory; fix: run tsc-cfg"},
        CheckCase{
            "configuration_cut_short",
            [](const BoardLayout& b) { write_bytes(b.program_dir() + "/BBSTSC.CFG", "2\r\n"); },
            no_args, "generation", "BBSTSC.CFG: Input past end of file"},
        CheckCase{"board_log_missing", [](const BoardLayout& b) { fs::remove(b.log()); }, no_args,
                  "board's log", "No such file or directory; fix: the board writes it"},
        CheckCase{"board_log_a_pipe",
                  [](const BoardLayout& b) {
                    fs::remove(b.log());
                    mkfifo(b.log().c_str(), 0644);
                    if (geteuid() == 0) chown(b.log().c_str(), 65534, 65534);
                  },
                  no_args, "board's log", "is not a regular file"},
        CheckCase{
            "one_node_logged_twice", as_found,
            [](const BoardLayout& b) {
              return std::vector<std::string>{b.drive_option(), "--log", b.log(), "--log", b.log()};
            },
            "board's log", "is a second log of node 1"},
        CheckCase{"program_directory_read_only",
                  [](const BoardLayout& b) { chmod(b.program_dir().c_str(), 0555); }, no_args,
                  "program directory", "Permission denied"},
        CheckCase{"screen_directory_missing",
                  [](const BoardLayout& b) { fs::remove_all(b.drive() + "/BBS/DISP"); }, no_args,
                  "screen's directory", "DISP: No such file or directory; fix: make the directory"},
        CheckCase{"screen_read_only",
                  [](const BoardLayout& b) {
                    chmod(b.screen().c_str(), 0444);
                    chmod((b.drive() + "/BBS/DISP").c_str(), 0555);
                  },
                  no_args, "screen's directory", "its owner's write bit is clear"},
        CheckCase{"screen_a_link",
                  [](const BoardLayout& b) {
                    fs::rename(b.screen(), b.drive() + "/BBS/HELLO9.OLD");
                    fs::create_symlink("../HELLO9.OLD", b.screen());
                  },
                  no_args, "screen's directory", "symbolic link"},
        CheckCase{"lock_out_of_reach",
                  [](const BoardLayout& b) {
                    write_bytes(b.program_dir() + "/TSC-POST.LCK", "");
                    chmod((b.program_dir() + "/TSC-POST.LCK").c_str(), 0);
                  },
                  no_args, "lock", "Permission denied; fix: remove it"},
        CheckCase{"mark_that_cannot_be_taken",
                  [](const BoardLayout& b) {
                    fs::remove(b.program_dir() + "/CALLDONE.FLG");
                    fs::create_directory(b.program_dir() + "/calldone.flg");
                    if (geteuid() == 0) {
                      chown((b.program_dir() + "/calldone.flg").c_str(), 65534, 65534);
                    }
                  },
                  with_marker, "call mark", "calldone.flg: Is a directory"},
        CheckCase{
            "json_directory_missing", as_found,
            [](const BoardLayout& b) {
              return std::vector<std::string>{b.drive_option(), "--json", "C:\\NOWHERE\\CALLS.JSN"};
            },
            "JSON file", "NOWHERE: No such file or directory"},
        CheckCase{"web_directory_missing", [](const BoardLayout& b) { fs::remove_all(web_dir(b)); },
                  every_output, "web page", "WWW: No such file or directory"},
        CheckCase{"art_a_link",
                  [](const BoardLayout& b) {
                    fs::create_symlink(b.screen(), web_dir(b) + "/callers.ans");
                  },
                  every_output, "ANSI art", "symbolic link"}),
    [](const auto& info) { return std::string(info.param.name); });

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
                  " D:\\X.OUT: drive D: has no --drive setting; fix: correct what the reason names")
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
