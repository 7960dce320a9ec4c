// The real tsc-notify against a real HTTP server of the test's own on
// 127.0.0.1 (tests/support/http_server: a thread of this test, plain or with
// TLS under a certificate authority made for the test), scripted per test:
// the bodies of each format, the answers that are tried again and those that
// are not, a server that is down and comes back, a slow one, a burst of
// calls, and a webhook token that is never shown. Waits are made short with
// the program's own --first-wait, --longest-wait and --timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "notify/call_object.h"
#include "notify/messages.h"
#include "notify/notify_fixture.h"
#include "support/http_server.h"

namespace tsc::notify::test {
namespace {

using tsc::test::HttpAnswer;
using tsc::test::HttpRequest;
using tsc::test::TestHttpServer;

// The user of each request, whose body is a call's object (--format json).
std::vector<std::string> users_posted(const TestHttpServer& server) {
  std::vector<std::string> users;
  for (const HttpRequest& r : server.requests()) {
    CallObject c;
    EXPECT_EQ(read_call(r.body, c), "") << r.body;
    users.push_back(c.text("user"));
  }
  return users;
}

std::vector<std::string> users_of(const std::vector<std::string>& calls) {
  std::vector<std::string> users;
  for (const std::string& line : calls) {
    CallObject c;
    EXPECT_EQ(read_call(line, c), "");
    users.push_back(c.text("user"));
  }
  return users;
}

// Short waits for the tests: the program's own options.
const std::vector<std::string> kQuick = {"--first-wait", "0.05", "--longest-wait", "0.2"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Webhook : public NotifyTest {};

TEST_F(Webhook, EachFormatIsOneRequestOfItsBodyOverHttpAndHttps) {
  struct Case {
    const char* format;
    Format as;
    const char* method;
  };
  const Case cases[] = {{"discord", Format::discord, "POST"},
                        {"slack", Format::slack, "POST"},
                        {"matrix", Format::matrix, "PUT"},
                        {"json", Format::json, "POST"}};
  const std::string line =
      with_field(call_line("14:05", "JOHN \\u001b[31mSMITH", 3, ",\"seq\":4"), "new_user", "true");
  CallObject call;
  ASSERT_EQ(read_call(line, call), "");
  for (bool tls : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.format) + (tls ? " over https" : " over http"));
      TestHttpServer server(tls);
      std::filesystem::remove(state());
      bridge_writes({line});
      std::vector<std::string> args = {"--webhook", server.url("/hook?wait=true"), "--format",
                                       c.format, "--from-start"};
      if (tls) args = plus(args, {"--ca-file", server.ca_file()});
      const RunResult r = notify_once(args);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out, "");
      const std::vector<HttpRequest> requests = server.requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].method, c.method);
      if (c.as == Format::matrix) {
        EXPECT_TRUE(requests[0].target.starts_with("/hook/tsc-notify-")) << requests[0].target;
        EXPECT_TRUE(requests[0].target.ends_with("?wait=true")) << requests[0].target;
      } else {
        EXPECT_EQ(requests[0].target, "/hook?wait=true");
      }
      EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
      EXPECT_EQ(requests[0].header("User-Agent"), "tsc-notify/" TSC_VERSION);
      EXPECT_EQ(requests[0].body, message_body(c.as, call));
      // The caller's escape sequence stays escaped or blanked, never raw.
      EXPECT_EQ(requests[0].body.find('\x1b'), std::string::npos);
    }
  }
}

TEST_F(Webhook, TlsIsVerifiedAgainstTheSystemsAuthoritiesByDefault) {
  TestHttpServer server(true);
  bridge_writes({call_line("14:05", "JOHN SMITH")});
  const RunResult r =
      notify_once(plus(kQuick, {"--webhook", server.url("/hook"), "--from-start", "--tries", "2"}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(server.requests().size(), 0u);
  EXPECT_NE(r.err.find("certificate"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tried 2 times, the calls wait for the next run"), std::string::npos)
      << r.err;
  // The call waits: trusted, the next run delivers it.
  const RunResult trusted =
      notify_once({"--webhook", server.url("/hook"), "--ca-file", server.ca_file()});
  EXPECT_EQ(trusted.exit_code, 0) << trusted.err;
  EXPECT_EQ(users_posted(server), std::vector<std::string>{"JOHN SMITH"});
}

TEST_F(Webhook, AnswersThatAreTriedAgainAndThoseThatAreNot) {
  struct Case {
    const char* name;
    std::vector<HttpAnswer> answers;
    std::vector<std::string> posted;  // the users, request by request
    int exit_code;
    std::string said;      // on standard error
    double least_gap = 0;  // seconds between the first two requests, at least
  };
  const Case cases[] = {
      {"500 twice",
       {{500}, {500}},
       {"FIRST", "FIRST", "FIRST", "SECOND"},
       0,
       "tsc-notify: webhook http://127.0.0.1:PORT/...: 08:00 FIRST from ANYTOWN, OK, node 1: "
       "14400 bps, 26 min, 1 message: HTTP 500; trying again in 0.05 s\n"},
      {"503 with Retry-After",
       {{503, {"Retry-After: 1"}}},
       {"FIRST", "FIRST", "SECOND"},
       0,
       "HTTP 503; trying again in 1 s",
       0.95},
      {"429 with Retry-After",
       {{429, {"Retry-After: 1"}, "{\"retry_after\": 1}"}},
       {"FIRST", "FIRST", "SECOND"},
       0,
       "HTTP 429 ({\"retry_after\": 1}); trying again in 1 s",
       0.95},
      {"400 is given up",
       {{400, {}, "{\"message\": \"Cannot send an empty message\"}"}},
       {"FIRST", "SECOND"},
       1,
       "08:00 FIRST from ANYTOWN, OK, node 1: 14400 bps, 26 min, 1 message: HTTP 400 "
       "({\"message\": \"Cannot send an empty message\"}); given up\n"},
      {"404 is given up", {{404}}, {"FIRST", "SECOND"}, 1, "HTTP 404; given up"},
      {"500 beyond the tries",
       {{500}, {500}, {500}},
       {"FIRST", "FIRST", "FIRST"},
       1,
       "HTTP 500; tried 3 times, the calls wait for the next run\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server;
    server.answer(c.answers);
    std::filesystem::remove(state());
    bridge_writes({call_line("08:00", "FIRST"), call_line("08:30", "SECOND")});
    const RunResult r = notify_once(
        plus(kQuick, {"--webhook", server.url("/hook"), "--from-start", "--tries", "3"}));
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(users_posted(server), c.posted);
    std::string said = c.said;
    if (said.find("PORT") != std::string::npos) {
      said.replace(said.find("PORT"), 4, std::to_string(server.port()));
    }
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    const std::vector<HttpRequest> requests = server.requests();
    if (c.least_gap > 0 && requests.size() >= 2) {
      EXPECT_GE(requests[1].at - requests[0].at, c.least_gap);
      EXPECT_LT(requests[1].at - requests[0].at, c.least_gap + 2);
    }
  }
}

TEST_F(Webhook, CallsThatWaitedForTheNextRunAreSentThenInOrderAndOnce) {
  TestHttpServer server;
  server.answer({{500}, {500}});
  bridge_writes(numbered_calls(3));
  const std::vector<std::string> args =
      plus(kQuick, {"--webhook", server.url("/hook"), "--tries", "2"});
  EXPECT_EQ(notify_once(plus(args, {"--from-start"})).exit_code, 1);
  const RunResult again = notify_once(args);
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(users_posted(server),
            (std::vector<std::string>{"CALLER 1", "CALLER 1", "CALLER 1", "CALLER 2", "CALLER 3"}));
}

TEST_F(Webhook, ServerDownThenBackGetsEveryCallOnceInOrder) {
  TestHttpServer server;
  server.stop();
  std::vector<std::string> calls = numbered_calls(3);
  bridge_writes(calls);
  RunningNotifier notifier(
      with_files(plus(kQuick, {"--webhook", server.url("/hook"), "--from-start", "-v"})), dir_);
  // Refused while the server is down, and tried again and again.
  ASSERT_TRUE(notifier.says("Couldn't connect to server; trying again in", 3)) << notifier.err();
  // More calls meanwhile, in a new file.
  calls.push_back(call_line("09:00", "WHILE DOWN"));
  bridge_writes(calls);
  server.start();
  ASSERT_TRUE(server.wait_for_requests(4, 20)) << notifier.err();
  // A call after it is back.
  calls.push_back(call_line("10:00", "AFTER"));
  bridge_writes(calls);
  ASSERT_TRUE(server.wait_for_requests(5, 20)) << notifier.err();
  usleep(300 * 1000);
  EXPECT_EQ(users_posted(server), users_of(calls));
  EXPECT_EQ(count_of(notifier.out(), "sent webhook http://127.0.0.1:"), 5) << notifier.out();
  // Stopped as systemd stops it.
  EXPECT_EQ(notifier.stop(), 128 + SIGTERM);
}

TEST_F(Webhook, ASlowServerIsCutOffByTheTimeoutAndTriedAgain) {
  TestHttpServer server;
  server.answer({{204, {}, "", 5}});
  bridge_writes({call_line("14:05", "JOHN SMITH")});
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = notify_once(
      plus(kQuick, {"--webhook", server.url("/hook"), "--from-start", "--timeout", "0.3"}));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_LT(seconds, 4);
  EXPECT_NE(r.err.find("timed out after 30"), std::string::npos) << r.err;
  // The slow one had the call too, and got no chance to say so: the call
  // went twice, as tsc-notify(1) says a call can when its answer is lost.
  EXPECT_EQ(users_posted(server), (std::vector<std::string>{"JOHN SMITH", "JOHN SMITH"}));
}

TEST_F(Webhook, ABurstOfFiftyCallsArrivesInOrderEachOnce) {
  TestHttpServer server;
  const std::vector<std::string> calls = numbered_calls(50);
  bridge_writes(calls);
  const auto start = std::chrono::steady_clock::now();
  RunningNotifier notifier(with_files({"--webhook", server.url("/hook"), "--from-start"}), dir_);
  ASSERT_TRUE(server.wait_for_requests(50, 30)) << notifier.err();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  usleep(300 * 1000);
  EXPECT_EQ(users_posted(server), users_of(calls));
  EXPECT_EQ(notifier.err(),
            "tsc-notify: " + json() + ": first run: sending the 50 calls listed already\n");
  std::cout << "50 calls delivered in " << seconds << " s\n";
  RecordProperty("burst_seconds", std::to_string(seconds));
}

TEST_F(Webhook, TheFirstRunTakesTheCallsListedAsSentAndThenSendsOnlyNewOnes) {
  TestHttpServer server;
  bridge_writes(numbered_calls(2));
  RunResult r = notify_once({"--webhook", server.url("/hook")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "tsc-notify: " + json() +
                       ": first run: 2 calls listed already, taken as sent (--from-start would "
                       "send them)\n");
  EXPECT_EQ(server.requests().size(), 0u);
  bridge_writes(numbered_calls(3));
  r = notify_once({"--webhook", server.url("/hook")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(users_posted(server), std::vector<std::string>{"CALLER 3"});
}

TEST_F(Webhook, TheTokenIsNeverInTheProcessListNorInAnythingSaid) {
  const std::string token = "t0KeN-sEcReT-1234567890";
  TestHttpServer server;
  // The server's answers repeat the token, as some do.
  server.answer(
      {{500, {}, "no webhook /hook/" + token}, {404, {}, "{\"token\":\"" + token + "\"}"}});
  bridge_writes(numbered_calls(2));
  const std::string url = server.url("/hook/" + token);
  dir_.write("webhook.url", url + "\n");
  RunningNotifier notifier(
      with_files(plus(kQuick, {"--webhook-file", dir_.file("webhook.url"), "--from-start", "-v"})),
      dir_);
  ASSERT_TRUE(server.wait_for_requests(3, 20)) << notifier.err();
  const std::string command_line =
      tsc::test::read_file("/proc/" + std::to_string(notifier.pid()) + "/cmdline");
  EXPECT_NE(command_line.find("webhook.url"), std::string::npos);
  EXPECT_EQ(command_line.find(token), std::string::npos);
  ASSERT_TRUE(tsc::test::wait_until(10, [&] {
    return notifier.out().find("sent") != std::string::npos;
  })) << notifier.err();
  notifier.stop();
  for (const std::string& said : {notifier.out(), notifier.err()}) {
    EXPECT_EQ(said.find(token), std::string::npos) << said;
    EXPECT_EQ(said.find("/hook"), std::string::npos) << said;
  }
  EXPECT_NE(notifier.err().find("HTTP 500 (no webhook /...); trying again"), std::string::npos)
      << notifier.err();
  EXPECT_NE(notifier.err().find("HTTP 404 ({\"token\":\"...\"}); given up"), std::string::npos)
      << notifier.err();

  // From the environment, the URL is not passed on to a command either.
  std::filesystem::remove(state());
  const RunResult r =
      notify_once({"--exec", "sh -c 'env >\"$0\"' " + dir_.file("env.txt"), "--from-start"},
                  {"TSC_NOTIFY_WEBHOOK=" + url});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string env = tsc::test::read_file(dir_.file("env.txt"));
  EXPECT_NE(env.find("TSC_USER=CALLER 2"), std::string::npos) << env;
  EXPECT_EQ(env.find(token), std::string::npos) << env;
  EXPECT_EQ(r.out + r.err,
            "tsc-notify: " + json() + ": first run: sending the 2 calls listed already\n");
}

}  // namespace
}  // namespace tsc::notify::test
