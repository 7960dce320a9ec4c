// The real tsc-notify against a real HTTP server of the test's own on
// 127.0.0.1 (tests/support/http_server: a thread of this test, plain or with
// TLS under a certificate authority made for the test), scripted per test:
// the bodies of each format, the answers that are tried again and those that
// are not, a server that is down and comes back, a slow one, a burst of
// calls, and a webhook token that is never shown. Waits are made short with
// the program's own --first-wait, --longest-wait and --timeout.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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

// A server of the test's own for one answer TestHttpServer does not give: a
// thread of the test on 127.0.0.1 that takes each request whole, answers 200
// and then sends a body that never ends, for as long as the client reads it
// (30 s at most), one connection at a time.
class EndlessBodyServer {
 public:
  EndlessBodyServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(listener_, 8), 0);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~EndlessBodyServer() {
    shutdown(listener_, SHUT_RDWR);  // ends a waiting accept
    thread_.join();
    close(listener_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hook"; }
  int connections() const { return connections_; }

 private:
  void serve() {
    for (;;) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      ++connections_;
      answer(client);
      close(client);
    }
  }

  static void answer(int client) {
    std::string request;
    char buffer[4096];
    std::size_t whole = std::string::npos;
    while (whole == std::string::npos || request.size() < whole) {
      const ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
      const std::size_t head = request.find("\r\n\r\n");
      if (whole == std::string::npos && head != std::string::npos) {
        std::string lower = request.substr(0, head);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t length = lower.find("content-length:");
        whole =
            head + 4 + (length == std::string::npos ? 0 : std::stoul(lower.substr(length + 15)));
      }
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    if (send(client, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
    const std::string body(4096, 'x');
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      if (send(client, body.data(), body.size(), MSG_NOSIGNAL) < 0) return;
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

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
      // Not followed: the call (and the token) go nowhere but to the webhook.
      {"a redirect to another host is given up",
       {{307, {"Location: http://127.0.0.2:9/elsewhere"}}},
       {"FIRST", "SECOND"},
       1,
       "HTTP 307; given up"},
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

TEST_F(Webhook, ABodyThatNeverEndsDeliversTheCallOnceWithoutAWait) {
  EndlessBodyServer server;
  bridge_writes({call_line("14:05", "JOHN SMITH")});
  const auto start = std::chrono::steady_clock::now();
  const RunResult r =
      notify_once({"--webhook", server.url(), "--from-start", "--timeout", "5", "--tries", "1"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "tsc-notify: " + json() + ": first run: sending the 1 call listed already\n");
  EXPECT_LT(seconds, 4);
  EXPECT_EQ(server.connections(), 1);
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

TEST_F(Webhook, ATokenTheServerRepeatsWhereItsAnswerIsCutIsKeptOutToo) {
  // The journal shows the first 200 bytes of an answer: the token begins
  // just before that edge.
  const std::string token = "t0KeN-sEcReT-1234567890";
  TestHttpServer server;
  server.answer({{400, {}, std::string(185, 'a') + " " + token + " and more"}});
  bridge_writes({call_line("14:05", "JOHN SMITH")});
  const RunResult r = notify_once({"--webhook", server.url("/hook/" + token), "--from-start"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("HTTP 400 (" + std::string(185, 'a') + " ...); given up"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find(token.substr(0, 6)), std::string::npos) << r.err;
}

TEST_F(Webhook, NoCoreDumpNorAnotherProcessOfItsUserReadsTheTokenFromItsMemory) {
  // The kernel makes the /proc files of a process that may not be dumped
  // root's, its environment among them. Run as root, the test starts the
  // notifier as nobody (tsc::test::launch's as_nobody), whose files those
  // would otherwise be.
  const uid_t nobody = 65534;
  const bool root = geteuid() == 0;
  TestHttpServer server;
  bridge_writes(numbered_calls(1));
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  const std::string state_dir = dir_.file("state");
  ASSERT_TRUE(std::filesystem::create_directory(state_dir));
  if (root) {
    ASSERT_EQ(chown(state_dir.c_str(), nobody, nobody), 0);
  }
  tsc::test::Launch l;
  l.program = tsc::test::bin_path("tsc-notify");
  l.args = {"--json", json(), "--state", state_dir + "/notify.state", "--from-start"};
  l.env = {"TSC_NOTIFY_WEBHOOK=" + server.url("/hook/t0KeN-sEcReT-1234567890")};
  l.cwd = dir_.path();
  l.as_nobody = true;
  l.streams[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  l.streams[1] = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  l.streams[2] = ::open(dir_.file("notify.err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const pid_t pid = tsc::test::launch(l);
  for (int fd : l.streams) ::close(fd);
  // Once it has posted, it holds the URL for good.
  const bool posted = server.wait_for_requests(1, 20);
  struct stat environment {};
  const std::string proc = "/proc/" + std::to_string(pid);
  const bool looked = stat((proc + "/environ").c_str(), &environment) == 0;
  const std::string status = tsc::test::read_file(proc + "/status");
  ::kill(pid, SIGTERM);
  tsc::test::wait_for_exit(pid);
  ASSERT_TRUE(posted) << tsc::test::read_file(dir_.file("notify.err"));
  ASSERT_TRUE(looked);
  // It runs as a user that is not root...
  const std::size_t uid = status.find("\nUid:\t");
  ASSERT_NE(uid, std::string::npos);
  EXPECT_NE(std::stoul(status.substr(uid + 6)), 0u) << status;
  // ...and yet its environment is root's.
  EXPECT_EQ(environment.st_uid, 0u);
}

}  // namespace
}  // namespace tsc::notify::test
