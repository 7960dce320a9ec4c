// tsc-notify killed at each system call of a delivery, and a state that
// cannot be written after one, at the system call: strace -e inject starts
// the run and kills it (SIGKILL) at the k-th call of a kind, or fails that
// call, for every k the run makes; then a run without strace finishes the
// work. The server is the test's own (tests/support/http_server). No call
// may be lost, the state file is always one the program wrote whole, and a
// call goes twice only where tsc-notify(1) says it may: when it had reached
// the server and the state saying so was not yet in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "notify/call_object.h"
#include "notify/notify_fixture.h"
#include "notify/notify_state.h"
#include "support/http_server.h"
#include "support/tools.h"

namespace tsc::notify::test {
namespace {

using tsc::test::HttpRequest;
using tsc::test::TestHttpServer;

std::vector<std::string> users_in(const std::vector<HttpRequest>& requests, std::size_t from) {
  std::vector<std::string> users;
  for (std::size_t i = from; i < requests.size(); ++i) {
    CallObject c;
    EXPECT_EQ(read_call(requests[i].body, c), "");
    users.push_back(c.text("user"));
  }
  return users;
}

class KilledNotify : public NotifyTest {
 protected:
  void SetUp() override { TSC_SKIP_WITHOUT("strace"); }

  // tsc-notify --once under strace with `injection`, its exit status.
  int run_injected(const std::vector<std::string>& strace_args,
                   const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-f", "-qq", "-o", "/dev/null"};
    all.insert(all.end(), strace_args.begin(), strace_args.end());
    all.push_back("--");
    all.push_back(tsc::test::bin_path("tsc-notify"));
    for (const std::string& a : with_files(args)) all.push_back(a);
    all.push_back("--once");
    tsc::test::RunOptions options;
    options.cwd = dir_.path();
    // The sanitizers' leak check cannot run under ptrace; the runs without
    // strace still have it.
    options.env = {"ASAN_OPTIONS=detect_leaks=0"};
    last_ = tsc::test::run_program(tsc::test::find_on_path("strace"), all, options);
    return last_.exit_code;
  }

  RunResult last_;
};

TEST_F(KilledNotify, AKillAtAnyCallOfADeliveryLosesNoCallAndSendsNoneTwiceButTheOneInFlight) {
  TestHttpServer server;
  const std::vector<std::string> calls = {call_line("08:00", "A"), call_line("08:10", "B")};
  const std::vector<std::string> args = {"--webhook", server.url("/hook"), "--from-start",
                                         "--first-wait", "0.01"};
  // The calls that write the state and talk to the server, and the opens
  // and reads around them.
  int kills = 0, twice = 0;
  for (const char* call : {"openat", "write", "fsync", "renameat", "unlinkat", "flock", "socket",
                           "connect", "sendto", "recvfrom", "poll", "read", "close"}) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(call) + " number " + std::to_string(k));
      std::filesystem::remove(state());
      bridge_writes(calls);
      const std::size_t before = server.requests().size();
      const int status =
          run_injected({"-e", std::string("trace=") + call, "-e",
                        std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(k)},
                       args);
      if (status != 128 + SIGKILL) {
        // The run made fewer such calls: it ended as it should.
        EXPECT_EQ(status, 0) << last_.err;
        break;
      }
      ++kills;
      ASSERT_TRUE(server.wait_idle(10));
      const std::vector<std::string> sent_before_kill = users_in(server.requests(), before);
      // The state is the old one (none) or one the program wrote whole.
      if (dir_.exists("notify.state")) {
        NotifyState s;
        EXPECT_EQ(read_state(dir_.read("notify.state"), s), "");
      }
      const RunResult after = notify_once(args);
      ASSERT_EQ(after.exit_code, 0) << after.err;
      const std::vector<std::string> got = users_in(server.requests(), before);
      // Each call at least once, in order; twice only the last one the
      // killed run had sent.
      std::vector<std::string> once = got;
      if (got.size() == 3) {
        ASSERT_FALSE(sent_before_kill.empty()) << ::testing::PrintToString(got);
        const std::string in_flight = sent_before_kill.back();
        EXPECT_EQ(std::count(got.begin(), got.end(), in_flight), 2);
        once.erase(std::find(once.begin(), once.end(), in_flight));
        ++twice;
      }
      EXPECT_EQ(once, (std::vector<std::string>{"A", "B"})) << ::testing::PrintToString(got);
    }
  }
  std::cout << kills << " runs killed at a system call; in " << twice
            << " the call in flight went again\n";
  EXPECT_GT(kills, 30);
  EXPECT_GT(twice, 0);
}

TEST_F(KilledNotify, AStateThatCannotBeWrittenAfterADeliveryGetsThatCallSentAgain) {
  TestHttpServer server;
  bridge_writes({call_line("08:00", "A"), call_line("08:10", "B")});
  const std::vector<std::string> args = {"--webhook", server.url("/hook"), "--from-start"};
  // The first rename puts the new calls in the state; the second would say
  // that A was sent.
  EXPECT_EQ(
      run_injected({"-e", "trace=renameat", "-e", "inject=renameat:error=EROFS:when=2"}, args), 1);
  EXPECT_NE(last_.err.find("tsc-notify: state " + state() +
                           ": Read-only file system; the call just sent may be sent again\n"),
            std::string::npos)
      << last_.err;
  EXPECT_EQ(users_in(server.requests(), 0), std::vector<std::string>{"A"});
  const RunResult after = notify_once(args);
  EXPECT_EQ(after.exit_code, 0) << after.err;
  EXPECT_EQ(users_in(server.requests(), 0), (std::vector<std::string>{"A", "A", "B"}));
}

}  // namespace
}  // namespace tsc::notify::test
