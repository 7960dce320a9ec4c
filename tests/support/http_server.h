#pragma once
// A real HTTP server of the test's own, on 127.0.0.1 only, for the programs
// that post to one: a thread of the test that accepts one connection at a
// time, reads the whole request, records it, and answers as the test has
// scripted (a status, headers such as Retry-After, a delay first), then
// closes the connection. With TLS it serves a certificate for 127.0.0.1
// issued by a certificate authority made for the test when the server is
// made (OpenSSL, in memory; its certificate is written to ca_file()).
//
// stop() closes the listening socket, so that a client is refused as by a
// server that is down; start() listens again on the same port.

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace tsc::test {

struct HttpAnswer {
  HttpAnswer(int status = 204, std::vector<std::string> headers = {}, std::string body = {},
             double delay_seconds = 0)
      : status(status),
        headers(std::move(headers)),
        body(std::move(body)),
        delay_seconds(delay_seconds) {}

  int status;
  std::vector<std::string> headers;  // "Retry-After: 1"
  std::string body;
  double delay_seconds;  // waited after the request is read, before the answer
};

struct HttpRequest {
  std::string method;  // "POST"
  std::string target;  // "/hook?x=1"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double at = 0;  // seconds since the server was made, when it was read whole

  // The value of a header (its name in any case), or empty.
  std::string header(const std::string& name) const;
};

class TestHttpServer {
 public:
  // With `network_namespace`, a /proc/PID/ns/net, the server listens on that
  // namespace's 127.0.0.1 (a container's), the test's own thread unchanged.
  explicit TestHttpServer(bool tls = false, const std::string& network_namespace = "");
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + path (https with TLS).
  std::string url(const std::string& path) const;
  // The test authority's certificate, PEM; empty without TLS.
  std::string ca_file() const;

  // The answers to the next requests, in order, after those still scripted;
  // once they are used, every request gets the default answer (204).
  void answer(const std::vector<HttpAnswer>& answers);
  void stop();
  void start();

  std::vector<HttpRequest> requests() const;
  // Waits up to `seconds` until no connection waits to be taken or is being
  // served: after a client has gone, everything it sent is then recorded.
  bool wait_idle(double seconds) const;
  // Waits up to `seconds` until at least `count` requests have been read.
  bool wait_for_requests(std::size_t count, double seconds) const;

 private:
  struct State;
  State* state_;
  int port_ = 0;
  TempDir dir_;
};

}  // namespace tsc::test
