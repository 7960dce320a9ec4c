// tsc-notify started by root, as a sysop in a root shell starts it, on a
// JSON file and a state in a directory of the board's user (a local account
// made for the test), or in root's own: the run is made as the user whose
// directories hold them, refuses where nobody is that one user, and as root
// reads no file with a second name or of another user. The calls go to a
// command (--exec) that says who ran it, or to an HTTP server of the test's
// own on 127.0.0.1.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "notify/notify_fixture.h"
#include "root/roots_own.h"
#include "root/scratch_user.h"
#include "support/http_server.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

namespace fs = std::filesystem;
using notify::test::call_line;

const std::string kCall = call_line("08:00", "JOHN SMITH") + "\n";

class NotifyRootRuns : public ::testing::Test {
 public:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "starts tsc-notify as root; the suite does not run as root";
    if (!board_user.made()) GTEST_SKIP() << board_user.why();
    if (!other_user.made()) GTEST_SKIP() << other_user.why();
    chmod(board.path().c_str(), 0755);
    write_as_root(board.file("callers.jsonl"), kCall, 0644);
    give_tree_to(board.path(), board_user.uid(), board_user.gid());
  }

  // tsc-notify --once as root, every call sent to a command that writes who
  // ran it and the call into `ran`.
  RunResult notify_as_root(const std::string& json, const std::string& state,
                           const std::string& ran, std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {
        "--json",       json,     "--state", state,
        "--from-start", "--once", "--exec",  "sh -c 'id -u >>\"$0\"; cat >>\"$0\"' " + ran};
    args.insert(args.end(), more.begin(), more.end());
    RunOptions options;
    options.cwd = "/";
    options.timeout_seconds = 30;
    return run_program(bin_path("tsc-notify"), args, options);
  }

  ScratchUser board_user{"b"};
  ScratchUser other_user{"o"};
  TempDir board;  // the board's user's directory, with the bridge's JSON file
  RootsOwn roots;
};

struct NotifyCase {
  const char* name;
  // Plants what the case needs; the JSON file, the state and the command's
  // record, in that order.
  std::function<std::vector<std::string>(NotifyRootRuns&)> plant;
  // The line the run ends with on standard error, in part (after a refusal;
  // "" for a run that sends), and who ran the command: the board's user,
  // root, or nobody.
  const char* said;
  enum { board_user, root, nobody } ran_as;
};

void PrintTo(const NotifyCase& c, std::ostream* os) {
  *os << c.name;
}

class RootNotify : public NotifyRootRuns, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(RootNotify, ActsAsTheUserWhoseDirectoriesHoldItsFiles) {
  const std::vector<std::string> files = GetParam().plant(*this);
  const RunResult run = notify_as_root(files[0], files[1], files[2]);
  const std::string said = GetParam().said;
  if (!said.empty()) {
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  switch (GetParam().ran_as) {
    case NotifyCase::board_user:
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(read_file(files[2]), std::to_string(board_user.uid()) + "\n" + kCall);
      EXPECT_EQ(status_of(files[1]).st_uid, board_user.uid());
      break;
    case NotifyCase::root:
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(read_file(files[2]), "0\n" + kCall);
      EXPECT_EQ(status_of(files[1]).st_uid, 0u);
      break;
    case NotifyCase::nobody:
      EXPECT_EQ(run.exit_code, 1) << run.err;
      EXPECT_FALSE(fs::exists(files[2]));
      break;
  }
  roots.expect_untouched(board.path());
  for (const auto& e : fs::recursive_directory_iterator(board.path())) {
    EXPECT_EQ(status_of(e.path()).st_uid, board_user.uid()) << e.path();
  }
}

// A file of root's in root's own directory, holding a call as the bridge
// writes one; a second name of it in `at` is planted by root, as only a host
// without fs.protected_hardlinks would let the board's user.
void second_name_of_roots_calls(NotifyRootRuns& t, const std::string& at) {
  write_as_root(t.roots.dir.file("CALLS"), kCall, 0600);
  fs::create_hard_link(t.roots.dir.file("CALLS"), at);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootNotify,
    ::testing::Values(
        NotifyCase{"made_as_the_boards_user",
                   [](NotifyRootRuns& t) -> std::vector<std::string> {
                     return {t.board.file("callers.jsonl"), t.board.file("notify.state"),
                             t.board.file("ran")};
                   },
                   "", NotifyCase::board_user},
        // All root's, but the state's directory the board's group may
        // write: nobody is the one user to run as.
        NotifyCase{"state_in_roots_directory_its_group_may_write",
                   [](NotifyRootRuns& t) -> std::vector<std::string> {
                     const std::string shared = t.roots.dir.file("SHARED");
                     fs::create_directory(shared);
                     chown(shared.c_str(), 0, t.board_user.gid());
                     chmod(shared.c_str(), 0775);
                     write_as_root(t.roots.dir.file("callers.jsonl"), kCall, 0644);
                     return {t.roots.dir.file("callers.jsonl"), shared + "/notify.state",
                             t.roots.dir.file("ran")};
                   },
                   "may write it too: a run started by root acts only where nobody else can "
                   "change what it opens; fix: ",
                   NotifyCase::nobody},
        // The JSON file the board user's, the state another user's.
        NotifyCase{"files_of_two_users",
                   [](NotifyRootRuns& t) -> std::vector<std::string> {
                     const std::string other = t.roots.dir.file("OTHER");
                     fs::create_directory(other);
                     chown(other.c_str(), t.other_user.uid(), t.other_user.gid());
                     return {t.board.file("callers.jsonl"), other + "/notify.state",
                             t.roots.dir.file("ran")};
                   },
                   "; fix: run it as the user it is for", NotifyCase::nobody},
        // All in root's own directory: root stays root.
        NotifyCase{"all_in_roots_own_directory",
                   [](NotifyRootRuns& t) -> std::vector<std::string> {
                     write_as_root(t.roots.dir.file("callers.jsonl"), kCall, 0644);
                     return {t.roots.dir.file("callers.jsonl"), t.roots.dir.file("notify.state"),
                             t.roots.dir.file("ran")};
                   },
                   "", NotifyCase::root},
        NotifyCase{"json_a_second_name_in_roots_directory",
                   [](NotifyRootRuns& t) -> std::vector<std::string> {
                     second_name_of_roots_calls(t, t.roots.dir.file("callers.jsonl"));
                     return {t.roots.dir.file("callers.jsonl"), t.roots.dir.file("notify.state"),
                             t.roots.dir.file("ran")};
                   },
                   "callers.jsonl: has a second name (a hard link)", NotifyCase::nobody},
        NotifyCase{"json_of_another_user_in_roots_directory",
                   [](NotifyRootRuns& t) -> std::vector<std::string> {
                     const std::string json = t.roots.dir.file("callers.jsonl");
                     write_as_root(json, kCall, 0644);
                     chown(json.c_str(), t.other_user.uid(), t.other_user.gid());
                     return {json, t.roots.dir.file("notify.state"), t.roots.dir.file("ran")};
                   },
                   "'s: a run started by root reads only the files of root and of the user it "
                   "is made as",
                   NotifyCase::nobody},
        NotifyCase{"state_a_second_name_in_roots_directory",
                   [](NotifyRootRuns& t) -> std::vector<std::string> {
                     write_as_root(t.roots.dir.file("callers.jsonl"), kCall, 0644);
                     second_name_of_roots_calls(t, t.roots.dir.file("notify.state"));
                     return {t.roots.dir.file("callers.jsonl"), t.roots.dir.file("notify.state"),
                             t.roots.dir.file("ran")};
                   },
                   "notify.state: has a second name (a hard link)", NotifyCase::nobody}),
    [](const auto& info) { return std::string(info.param.name); });

// The webhook's URL in a file only root may read, as the README sets it up,
// with the calls in the board user's directory: the URL is read before the
// run becomes the board's user, and the call reaches the server.
TEST_F(NotifyRootRuns, AWebhookFileOnlyRootMayReadIsReadBeforeTheRunIsMadeTheBoardsUser) {
  TestHttpServer server;
  const std::string secret = roots.dir.file("tsc-notify");
  fs::create_directory(secret);
  chmod(secret.c_str(), 0700);
  write_as_root(secret + "/hook.url", server.url("/hook") + "\n", 0600);
  const RunResult run = notify_as_root(board.file("callers.jsonl"), board.file("notify.state"),
                                       board.file("ran"), {"--webhook-file", secret + "/hook.url"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(server.requests().size(), 1u) << run.err;
  EXPECT_NE(server.requests()[0].body.find("JOHN SMITH"), std::string::npos);
  EXPECT_EQ(status_of(board.file("notify.state")).st_uid, board_user.uid());
  EXPECT_EQ(read_file(board.file("ran")), std::to_string(board_user.uid()) + "\n" + kCall);
}

}  // namespace
}  // namespace tsc::test
