// tsc-doc started by root, as a sysop in a root shell starts it, in a
// directory of the board's user (a local account made for the test) or in
// root's own: the file the reader names after T, and a printer that is a
// file (TSC_PRINTER), are written as the user whose directory holds them.
// The viewer runs in a real terminal, a private tmux server's window, and
// the keys are the reader's; what the board's user plants (links, a
// directory swapped in a loop) is planted as that user.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "root/roots_own.h"
#include "root/scratch_user.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"
#include "support/tools.h"
#include "support/wait_until.h"
#include "viewer/support/tsc_doc_session.h"

namespace tsc::test {
namespace {

namespace fs = std::filesystem;

// The bottom row, where every question and message of the viewer is.
std::string bottom_row(TmuxSession& t) {
  const std::vector<std::string> rows = t.capture_text();
  return rows.size() >= 25 ? rows[24] : "";
}

// Waits until the output under way has ended, answering yes when asked to
// overwrite a file; the bottom row then (a message is taken away with Esc),
// or what the wait ended on.
std::string output_end(TmuxSession& t) {
  std::string row;
  bool answered = false;
  const bool ended = wait_until(10, [&] {
    row = bottom_row(t);
    if (!answered && row.find("Overwrite? (Y/N)") != std::string::npos) {
      t.send_keys({"y"});
      answered = true;
      return false;
    }
    return row.find("Press Esc.") != std::string::npos ||
           (row.find(" Line:") != std::string::npos && row.find("Overwrite?") == std::string::npos);
  });
  if (!ended) return "still waiting at: " + row;
  if (row.find("Press Esc.") != std::string::npos) t.send_keys({"Escape"});
  EXPECT_TRUE(t.wait_for_text(" Line:"));
  return row;
}

// T: the whole manual to the file named.
std::string save_whole_manual(TmuxSession& t, const std::string& typed) {
  // Full paths in the scratch directories fit, unless TMPDIR is long.
  if (typed.size() > 37) return "longer than the 37 characters the name's field takes: " + typed;
  t.send_keys({"t"});
  if (!t.wait_for_text("(or Esc) S")) return "no scope question";
  t.send_keys({"w"});
  if (!t.wait_for_text(" Filename to send to: ")) return "no file name prompt";
  t.send_text(typed);
  t.send_keys({"Enter"});
  return output_end(t);
}

// P: the whole manual to an Epson printer, 66-line pages, no pause.
std::string print_whole_manual(TmuxSession& t) {
  t.send_keys({"p"});
  std::string row;
  wait_until(10, [&] {
    row = bottom_row(t);
    return row.find("Press Esc.") != std::string::npos ||
           row.find("<E>pson dot matrix compatible ? E") != std::string::npos;
  });
  if (row.find("<E>pson") == std::string::npos) return output_end(t);
  t.send_keys({"e"});
  if (!t.wait_for_text("(or Esc) S")) return "no scope question";
  t.send_keys({"w"});
  if (!t.wait_for_text(" Printing page length: 66")) return "no page length prompt";
  t.send_keys({"Enter"});
  if (!t.wait_for_text(" Pause after each page ? (Y/N) Y")) return "no pause question";
  t.send_keys({"n"});
  return output_end(t);
}

class DocRootRuns : public ::testing::Test {
 public:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "starts the viewer as root; the suite does not run as root";
    TSC_SKIP_WITHOUT("tmux");
    if (!board_user.made()) GTEST_SKIP() << board_user.why();
    if (!other_user.made()) GTEST_SKIP() << other_user.why();
    chmod(board.path().c_str(), 0755);
    give_tree_to(board.path(), board_user.uid(), board_user.gid());
  }

  // tsc-doc as root in `cwd` with TSC_PRINTER `printer`, at its pager; its
  // standard error goes to a file of root's.
  std::unique_ptr<TmuxSession> viewer(const std::string& cwd, const std::string& printer) {
    auto t = std::make_unique<TmuxSession>(
        "\"" + bin_path("tsc-doc") + "\" 2>\"" + errors.file("err") + "\"", cwd, 80, 25,
        "tmux-256color", std::vector<std::string>{"LANG=C.UTF-8", "TSC_PRINTER=" + printer});
    EXPECT_TRUE(leave_start_menu(*t));
    return t;
  }

  void link_as_board_user(const std::string& target, const std::string& at) const {
    fs::create_symlink(target, at);
    lchown(at.c_str(), board_user.uid(), board_user.gid());
  }

  // Every entry of the board user's directory is that user's.
  void expect_all_the_board_users() const {
    for (const auto& e : fs::recursive_directory_iterator(board.path())) {
      EXPECT_EQ(status_of(e.path()).st_uid, board_user.uid()) << e.path();
    }
  }

  ScratchUser board_user{"b"};
  ScratchUser other_user{"o"};
  TempDir board;   // the board's user's directory
  TempDir errors;  // root's, for the viewer's standard error
  RootsOwn roots;
};

// ---- T and P, once each ----------------------------------------------------

struct Output {
  std::string cwd;
  std::string typed;    // the file name typed after T; empty: P
  std::string printer;  // TSC_PRINTER
};

struct OutputCase {
  const char* name;
  std::function<Output(DocRootRuns&)> plant;
  const char* ends_with;  // the message on the bottom row, or "" for none
  std::function<void(DocRootRuns&)> expect;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.name;
}

class RootOutput : public DocRootRuns, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(RootOutput, IsWrittenAsTheUserWhoseDirectoryHoldsIt) {
  const Output o = GetParam().plant(*this);
  const std::unique_ptr<TmuxSession> t =
      viewer(o.cwd, o.printer.empty() ? errors.file("unused.prn") : o.printer);
  const std::string row = o.typed.empty() ? print_whole_manual(*t) : save_whole_manual(*t, o.typed);
  if (*GetParam().ends_with != '\0') {
    EXPECT_EQ(row.find(std::string("  ") + GetParam().ends_with), 0u) << row;
    EXPECT_NE(row.find(".  Press Esc."), std::string::npos) << row;
  } else {
    EXPECT_EQ(row.find("Press Esc."), std::string::npos) << row;
  }
  t->send_keys({"q"});
  EXPECT_TRUE(t->wait_for_exit());
  GetParam().expect(*this);
  roots.expect_untouched(board.path());
  expect_all_the_board_users();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootOutput,
    ::testing::Values(
        // A link in the board user's directory under the name typed, in
        // another case, to root's file.
        OutputCase{"save_name_a_link_to_roots_file",
                   [](DocRootRuns& t) -> Output {
                     t.link_as_board_user(t.roots.dir.file("HELLO9.BBS"),
                                          t.board.file("MANUAL.TXT"));
                     return {t.board.path(), "manual.txt", ""};
                   },
                   "Cannot create manual.txt", [](DocRootRuns&) {}},
        OutputCase{
            "save_new_file_made_for_the_boards_user",
            [](DocRootRuns& t) -> Output {
              return {t.board.path(), "manual.txt", ""};
            },
            "",
            [](DocRootRuns& t) { EXPECT_NE(read_file(t.board.file("manual.txt")).size(), 0u); }},
        // Root's own directory is root's to write in, and the file is root's.
        OutputCase{"save_in_roots_own_directory",
                   [](DocRootRuns& t) -> Output {
                     return {t.roots.dir.path(), "manual.txt", ""};
                   },
                   "",
                   [](DocRootRuns& t) {
                     EXPECT_NE(read_file(t.roots.dir.file("manual.txt")).size(), 0u);
                     EXPECT_EQ(status_of(t.roots.dir.file("manual.txt")).st_uid, 0u);
                   }},
        // Started in root's own directory, the reader names a file in the
        // board user's: the file decides, not where the viewer started.
        OutputCase{"save_path_typed_into_the_boards_directory",
                   [](DocRootRuns& t) -> Output {
                     t.link_as_board_user(t.roots.dir.file("SECRET"), t.board.file("NOTES.TXT"));
                     return {t.roots.dir.path(), t.board.file("notes.txt"), ""};
                   },
                   "Cannot create ", [](DocRootRuns&) {}},
        // Root's directory that the board's group may write: nobody is the
        // one user to write as. The reason and the fix follow the viewer on
        // its standard error.
        OutputCase{"save_into_roots_directory_its_group_may_write",
                   [](DocRootRuns& t) -> Output {
                     const std::string shared = t.roots.dir.file("SHARED");
                     fs::create_directory(shared);
                     chown(shared.c_str(), 0, t.board_user.gid());
                     chmod(shared.c_str(), 02775);
                     return {shared, "manual.txt", ""};
                   },
                   "Cannot create manual.txt",
                   [](DocRootRuns& t) {
                     const std::string shared = t.roots.dir.file("SHARED");
                     EXPECT_FALSE(fs::exists(shared + "/manual.txt"));
                     const std::string err = read_file(t.errors.file("err"));
                     EXPECT_EQ(err.find("tsc-doc: " + shared + ": is root's, but its group " +
                                        t.board_user.name() + " may write it too"),
                               0u)
                         << err;
                     EXPECT_NE(err.find("; fix: "), std::string::npos) << err;
                     EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
                   }},
        // The printer file a link to root's file: no printer the board's
        // user could write.
        OutputCase{"printer_file_a_link_to_roots_file",
                   [](DocRootRuns& t) -> Output {
                     t.link_as_board_user(t.roots.dir.file("HELLO9.BBS"), t.board.file("lpt1.prn"));
                     return {t.roots.dir.path(), "", t.board.file("lpt1.prn")};
                   },
                   "Printer not ready", [](DocRootRuns&) {}},
        OutputCase{"printer_file_made_for_the_boards_user",
                   [](DocRootRuns& t) -> Output {
                     return {t.board.path(), "", t.board.file("lpt1.prn")};
                   },
                   "",
                   [](DocRootRuns& t) {
                     EXPECT_EQ(read_file(t.board.file("lpt1.prn")).substr(0, 3),
                               "\x1B"
                               "CB");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The viewer is root again after a file written as the board's user: the
// next save, into root's own directory, is root's.
TEST_F(DocRootRuns, AfterASaveAsTheBoardsUserTheNextIntoRootsOwnDirectoryIsRoots) {
  const std::unique_ptr<TmuxSession> t = viewer(board.path(), errors.file("unused.prn"));
  EXPECT_EQ(save_whole_manual(*t, "manual.txt").find("Press Esc."), std::string::npos);
  EXPECT_EQ(save_whole_manual(*t, roots.dir.file("manual.txt")).find("Press Esc."),
            std::string::npos);
  t->send_keys({"q"});
  EXPECT_TRUE(t->wait_for_exit());
  EXPECT_EQ(status_of(board.file("manual.txt")).st_uid, board_user.uid());
  EXPECT_EQ(status_of(roots.dir.file("manual.txt")).st_uid, 0u);
  EXPECT_EQ(read_file(roots.dir.file("manual.txt")), read_file(board.file("manual.txt")));
}

// ---- a directory swapped while the reader saves ------------------------------

// The reader saves again and again into SUB of the board user's directory,
// over a file there; the board's user swaps SUB with a link to root's
// directory, which holds a file of that name, as fast as it can. Whichever
// SUB a save finds, root's file is never written.
TEST_F(DocRootRuns, ADirectorySwappedDuringSavesNeverLeadsThemToRootsFiles) {
  const std::string sub = board.file("SUB");
  fs::create_directory(sub);
  write_as_root(sub + "/HELLO9.BBS", "the board's own\r\n", 0644);
  give_tree_to(sub, board_user.uid(), board_user.gid());
  link_as_board_user(roots.dir.path(), board.file("EVIL"));
  const std::unique_ptr<TmuxSession> t = viewer(board.path(), errors.file("unused.prn"));
  auto swapper = std::make_unique<Swapper>(sub, board.file("EVIL"), board_user);
  ASSERT_GT(swapper->pid, 0);
  for (int i = 0; i < 12; ++i) {
    const std::string row = save_whole_manual(*t, "SUB/HELLO9.BBS");
    EXPECT_EQ(row.find("still waiting"), std::string::npos) << "save " << i << ": " << row;
    ASSERT_EQ(read_file(roots.dir.file("HELLO9.BBS")).substr(0, 200), RootsOwn::kFile)
        << "save " << i;
  }
  // The tree stands still to be looked at.
  swapper.reset();
  t->send_keys({"q"});
  EXPECT_TRUE(t->wait_for_exit());
  roots.expect_untouched(board.path());
  for (const auto& e : fs::directory_iterator(roots.dir.path())) {
    EXPECT_TRUE(e.path().filename() == "HELLO9.BBS" || e.path().filename() == "SECRET") << e.path();
  }
}

}  // namespace
}  // namespace tsc::test
