/*
 * Runs a small HTTP or HTTPS server on the loopback address inside the test process, recording
 * requests and giving back answers set in advance. A serving thread accepts connections and hands
 * each to its own thread, which reads one request, records it, takes the next scripted answer,
 * waits out its delay and writes it. These threads and the test's calls share one State under its
 * lock; a condition variable reports changes and an eventfd wakes the serving thread from poll.
 * For TLS the constructor makes a short-lived authority and server certificate and leaves the
 * authority's in a PEM file for clients to load.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tsc::test {
namespace {

constexpr double kReadLimit = 5;  // seconds a client has to send its request

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("test HTTP server: " + what);
}

// ---- the test's certificate authority --------------------------------------

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names both certificates because values such as "hash" and "keyid" are worked out
  // from their keys and extensions; the subject's public key must be set by now.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) fail("extension " + std::string(value));
  // This adds a copy at the end of the list, so the extension made above is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Leaves the certificate without issuer, extensions and signature. The caller adds them in that
// order, signing last, since the signature covers all the rest.
X509* new_certificate(EVP_PKEY* key, const char* common_name, long serial) {
  X509* cert = X509_new();
  // The field counts from zero: 2 means X.509 version 3, the one that has extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago, so that a small clock difference does no harm, until two days from
  // now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  return cert;
}

// Plain owning pointers with no destructor: whoever receives them has to free all three.
struct Credentials {
  X509* ca = nullptr;
  X509* server = nullptr;
  EVP_PKEY* server_key = nullptr;
};

Credentials make_credentials() {
  EVP_PKEY* ca_key = EVP_EC_gen("P-256");
  Credentials c;
  c.server_key = EVP_EC_gen("P-256");
  if (ca_key == nullptr || c.server_key == nullptr) fail("no key");
  c.ca = new_certificate(ca_key, "tsc test authority", 1);
  // Issuer and subject are the same name: the authority signs itself.
  X509_set_issuer_name(c.ca, X509_get_subject_name(c.ca));
  add_extension(c.ca, c.ca, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(c.ca, c.ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(c.ca, c.ca, NID_subject_key_identifier, "hash");
  X509_sign(c.ca, ca_key, EVP_sha256());

  c.server = new_certificate(c.server_key, "127.0.0.1", 2);
  X509_set_issuer_name(c.server, X509_get_subject_name(c.ca));
  add_extension(c.server, c.ca, NID_basic_constraints, "critical,CA:FALSE");
  // Clients that connect to an IP address look for it in this extension, not in the common name.
  add_extension(c.server, c.ca, NID_subject_alt_name, "IP:127.0.0.1");
  add_extension(c.server, c.ca, NID_ext_key_usage, "serverAuth");
  // Copies the authority's subject key identifier, so that one must have been added to c.ca
  // before.
  add_extension(c.server, c.ca, NID_authority_key_identifier, "keyid");
  X509_sign(c.server, ca_key, EVP_sha256());
  // The authority's key is needed for these two signatures only; no further certificate can be
  // issued after this.
  EVP_PKEY_free(ca_key);
  return c;
}

void write_pem(const std::string& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr || PEM_write_X509(f, cert) != 1) fail("cannot write " + path);
  std::fclose(f);
}

// ---- one connection, plain or TLS ------------------------------------------

class Connection {
 public:
  // Takes over the descriptor; a null `tls` leaves ssl_ null, which is how the other methods
  // recognise a plain connection.
  Connection(int fd, SSL_CTX* tls) : fd_(fd) {
    if (tls == nullptr) return;
    ssl_ = SSL_new(tls);
    SSL_set_fd(ssl_, fd_);
  }
  ~Connection() {
    if (ssl_ != nullptr) {
      // Tells the client that the stream ends here on purpose. SSL_free does not close a
      // descriptor given by SSL_set_fd, so it is closed separately below.
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::close(fd_);
  }

  // The TLS handshake, when there is TLS; false when the client gave up.
  bool begin(double deadline_seconds) {
    if (ssl_ == nullptr) return true;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const int r = SSL_accept(ssl_);
      if (r == 1) return true;
      const int e = SSL_get_error(ssl_, r);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return false;
      if (!wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT,
                deadline_seconds - seconds_since(start))) {
        return false;
      }
    }
  }

  // Some bytes, or 0 at the end or after the deadline.
  std::size_t read(char* buf, std::size_t size, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      // A plain socket is polled before it is read. End of stream, an error and a timeout all come
      // back as 0.
      if (ssl_ == nullptr) {
        if (!wait(POLLIN, seconds - seconds_since(start))) return 0;
        const ssize_t n = ::recv(fd_, buf, size, 0);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
      }
      // Under TLS the read comes before the wait: decrypted bytes may already lie in the SSL
      // object, where a poll of the socket would not show them.
      const int n = SSL_read(ssl_, buf, static_cast<int>(size));
      if (n > 0) return static_cast<std::size_t>(n);
      const int e = SSL_get_error(ssl_, n);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return 0;
      if (!wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, seconds - seconds_since(start))) {
        return 0;
      }
    }
  }

  // Goes on after partial writes until all bytes are out. A failure ends it silently, because a
  // client that hangs up early is a normal case in tests.
  void write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      if (ssl_ == nullptr) {
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
        continue;
      }
      const int n = SSL_write(ssl_, bytes.data() + done, static_cast<int>(bytes.size() - done));
      if (n <= 0) {
        const int e = SSL_get_error(ssl_, n);
        if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) ||
            !wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, kReadLimit)) {
          return;
        }
        // `done` has not moved, so the next turn repeats SSL_write with the same buffer and
        // length, as OpenSSL requires of a retry.
        continue;
      }
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  bool wait(short events, double seconds) {
    if (seconds <= 0) return false;
    pollfd p{fd_, events, 0};
    // Cutting to whole milliseconds would turn 0.0004 s into a poll of 0; the added 1 makes it
    // wait 1 ms instead.
    return ::poll(&p, 1, static_cast<int>(seconds * 1000) + 1) == 1;
  }

  int fd_;
  SSL* ssl_ = nullptr;
};

// Reads one request whole: its head, then as many body bytes as its
// Content-Length says. False when the client sent no whole request.
bool read_request(Connection& c, HttpRequest& request) {
  std::string bytes;
  char buf[16384];
  std::size_t head_end = std::string::npos;
  // Searches all the bytes so far, so that a blank line split between two reads is still found.
  // The read limit starts anew with each read.
  while ((head_end = bytes.find("\r\n\r\n")) == std::string::npos) {
    const std::size_t n = c.read(buf, sizeof buf, kReadLimit);
    if (n == 0) return false;
    bytes.append(buf, n);
  }
  const std::string head = bytes.substr(0, head_end);
  std::size_t line_end = head.find("\r\n");
  const std::string first = head.substr(0, line_end);
  const std::size_t space = first.find(' ');
  const std::size_t second = first.find(' ', space + 1);
  if (space == std::string::npos || second == std::string::npos) return false;
  request.method = first.substr(0, space);
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
  // position 4.
  request.target = first.substr(space + 1, second - space - 1);
  std::size_t length = 0;
  while (line_end != std::string::npos && line_end < head.size()) {
    const std::size_t start = line_end + 2;
    // The last header has no line end within `head`: line_end becomes npos, substr stops at the
    // end of the text, and the loop ends after this line.
    line_end = head.find("\r\n", start);
    const std::string line = head.substr(start, line_end - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    request.headers.emplace_back(line.substr(0, colon), value);
    if (lower(line.substr(0, colon)) == "content-length") length = std::stoul(value);
  }
  // Part of the body may have arrived together with the head. The loop fetches what is missing,
  // and the resize drops bytes beyond Content-Length; without that header the body ends up empty.
  request.body = bytes.substr(head_end + 4);
  while (request.body.size() < length) {
    const std::size_t n = c.read(buf, sizeof buf, kReadLimit);
    if (n == 0) return false;
    request.body.append(buf, n);
  }
  request.body.resize(length);
  return true;
}

std::string reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// The listening socket on 127.0.0.1:port (0: any free port), in the network
// namespace given (empty: the thread's own).
int listen_on(int port, const std::string& network_namespace) {
  int back = -1;
  if (!network_namespace.empty()) {
    // A network namespace belongs to a thread, not the process, so this keeps a handle on the
    // calling thread's own to return to.
    back = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int there = ::open(network_namespace.c_str(), O_RDONLY | O_CLOEXEC);
    if (back < 0 || there < 0 || setns(there, CLONE_NEWNET) != 0) {
      fail("cannot enter " + network_namespace);
    }
    ::close(there);
  }
  // A socket stays in the namespace it was created in, so the thread can go back while the
  // listener remains there. Non-blocking, so that accept cannot hang when a client has left
  // between poll and accept.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int one = 1;
  // Lets start() bind the same port again while connections closed by the server still linger in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bound =
      ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 64) == 0;
  if (back >= 0) {
    setns(back, CLONE_NEWNET);
    ::close(back);
  }
  // Reported only after the return to the old namespace, so that a failed bind does not leave the
  // calling thread in the other one.
  if (!bound) fail("cannot listen on 127.0.0.1:" + std::to_string(port));
  return fd;
}

// Needed after binding port 0, when the kernel has picked the number.
int port_of(int fd) {
  sockaddr_in addr{};
  socklen_t size = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  return ntohs(addr.sin_port);
}

}  // namespace

// Names match in any ASCII case and the first match wins. A missing header and an empty one both
// give "".
std::string HttpRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (lower(key) == lower(name)) return value;
  }
  return "";
}

// What the serving thread, the connection threads and the test share. The lock guards the queues,
// listener, retired, busy and ending; `connections` grows in the serving thread alone and is read
// elsewhere only once that thread has been joined.
struct TestHttpServer::State {
  std::string network_namespace;
  SSL_CTX* tls = nullptr;
  std::string ca_file;
  std::chrono::steady_clock::time_point made = std::chrono::steady_clock::now();
  int wake = -1;  // an eventfd that ends the thread's waits

  mutable std::mutex lock;
  // One condition variable serves several waits (new requests, retired listeners closed, the end
  // of the server), so it is signalled with notify_all and each waiter tests its own predicate.
  mutable std::condition_variable changed;
  std::deque<HttpAnswer> scripted;
  std::vector<HttpRequest> requests;
  int listener = -1;         // -1 while stopped
  std::vector<int> retired;  // closed by the thread, which alone polls them
  int busy = 0;              // connections taken and not yet done with
  bool ending = false;
  std::thread thread;
  std::vector<std::thread> connections;

  void serve() {
    for (;;) {
      int listening;
      {
        std::lock_guard<std::mutex> hold(lock);
        if (ending) return;
        // Closed here, between two polls, so that no descriptor is closed, and its number perhaps
        // reused, while this thread is polling it.
        for (int fd : retired) ::close(fd);
        if (!retired.empty()) changed.notify_all();
        retired.clear();
        listening = listener;
      }
      // While stopped there is no listener: only the first entry is polled, and the second keeps
      // revents 0.
      pollfd p[2] = {{wake, POLLIN, 0}, {listening, POLLIN, 0}};
      ::poll(p, listening >= 0 ? 2 : 1, 100);
      if (p[0].revents & POLLIN) {
        std::uint64_t n;
        (void)!::read(wake, &n, sizeof n);
        // After a wake the listener polled may already be retired, so its result is ignored and
        // the state read afresh. A connection still pending shows up again in the next poll.
        continue;
      }
      if (listening < 0 || !(p[1].revents & POLLIN)) continue;
      // Taken under the lock, so that wait_idle sees it waiting or busy.
      std::lock_guard<std::mutex> hold(lock);
      const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Each connection in a thread of its own, so that a slow answer keeps
      // no other client waiting.
      ++busy;
      // The new thread cannot lower `busy` before this block ends, as it needs the same lock. By
      // then one_connection has returned and its socket is closed.
      connections.emplace_back([this, fd] {
        one_connection(fd);
        std::lock_guard<std::mutex> done(lock);
        --busy;
      });
    }
  }

  void one_connection(int fd) {
    Connection c(fd, tls);
    HttpRequest request;
    if (!c.begin(kReadLimit) || !read_request(c, request)) return;
    request.at = seconds_since(made);
    HttpAnswer answer;
    {
      std::lock_guard<std::mutex> hold(lock);
      // Recorded before the answer goes out, so a test can see a request whose answer is still
      // delayed. A failed handshake or a broken-off request returned earlier and used up no
      // scripted answer.
      requests.push_back(request);
      if (!scripted.empty()) {
        answer = scripted.front();
        scripted.pop_front();
      }
    }
    changed.notify_all();
    // The delay, cut short only when the server ends.
    {
      std::unique_lock<std::mutex> hold(lock);
      // True means the server is ending: the connection is then closed without an answer. With no
      // delay this returns at once.
      if (changed.wait_for(hold, std::chrono::duration<double>(answer.delay_seconds),
                           [&] { return ending; })) {
        return;
      }
    }
    std::string bytes =
        "HTTP/1.1 " + std::to_string(answer.status) + " " + reason_of(answer.status) + "\r\n";
    for (const std::string& h : answer.headers) bytes += h + "\r\n";
    // One request per connection, so the client is told not to reuse it. The scripted headers must
    // carry no line end of their own.
    bytes += "Content-Length: " + std::to_string(answer.body.size()) +
             "\r\nConnection: close\r\n\r\n" + answer.body;
    c.write(bytes);
  }

  // Wakes poll through the eventfd. Several pokes before the thread gets to read add up in the
  // counter, and one read clears them all.
  void poke() const {
    const std::uint64_t one = 1;
    (void)!::write(wake, &one, sizeof one);
  }
};

TestHttpServer::TestHttpServer(bool tls, const std::string& network_namespace) : state_(new State) {
  // A client that hangs up is no reason for the test to end.
  signal(SIGPIPE, SIG_IGN);
  state_->network_namespace = network_namespace;
  state_->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (tls) {
    Credentials c = make_credentials();
    state_->ca_file = dir_.file("test-ca.pem");
    write_pem(state_->ca_file, c.ca);
    state_->tls = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate(state_->tls, c.server) != 1 ||
        SSL_CTX_use_PrivateKey(state_->tls, c.server_key) != 1) {
      fail("cannot use the test certificate");
    }
    // The SSL context holds its own references to the certificate and key, so these can go.
    X509_free(c.ca);
    X509_free(c.server);
    EVP_PKEY_free(c.server_key);
  }
  // Listening before the constructor returns: a client may connect at once and waits in the
  // backlog until the thread accepts it.
  state_->listener = listen_on(0, state_->network_namespace);
  port_ = port_of(state_->listener);
  state_->thread = std::thread([s = state_] { s->serve(); });
}

// The order matters. `ending` is set first, then delayed answers and the poll are woken. The
// serving thread is joined before `connections` is walked, since it is the one that adds to it,
// and the State goes last, when no thread can use it.
TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->ending = true;
  }
  state_->changed.notify_all();
  state_->poke();
  state_->thread.join();
  for (std::thread& t : state_->connections) t.join();
  if (state_->listener >= 0) ::close(state_->listener);
  for (int fd : state_->retired) ::close(fd);
  ::close(state_->wake);
  if (state_->tls != nullptr) SSL_CTX_free(state_->tls);
  delete state_;
}

std::string TestHttpServer::url(const std::string& path) const {
  return std::string(state_->tls != nullptr ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string TestHttpServer::ca_file() const {
  return state_->ca_file;
}

// Adds to the answers still waiting, which are used first. Once the queue is empty, requests get a
// default-constructed HttpAnswer.
void TestHttpServer::answer(const std::vector<HttpAnswer>& answers) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->scripted.insert(state_->scripted.end(), answers.begin(), answers.end());
}

// Returns only when the serving thread has closed the listener, so that a connection tried
// afterwards finds nobody listening. Connections already accepted run on to their end. Stopping
// twice does nothing.
void TestHttpServer::stop() {
  std::unique_lock<std::mutex> hold(state_->lock);
  if (state_->listener < 0) return;
  state_->retired.push_back(state_->listener);
  state_->listener = -1;
  state_->poke();
  // The wait releases the lock, which the serving thread needs to close the retired descriptors.
  state_->changed.wait(hold, [&] { return state_->retired.empty(); });
}

void TestHttpServer::start() {
  // Binds the port chosen at construction, so that URLs handed out before stop() stay valid.
  const int fd = listen_on(port_, state_->network_namespace);
  std::lock_guard<std::mutex> hold(state_->lock);
  if (state_->listener >= 0) state_->retired.push_back(state_->listener);
  state_->listener = fd;
  state_->poke();
}

std::vector<HttpRequest> TestHttpServer::requests() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->requests;
}

// Idle means no accepted connection in progress and none waiting in the backlog. Because accepting
// and counting happen under the same lock, a connection cannot slip between the two checks.
bool TestHttpServer::wait_idle(double seconds) const {
  const auto start = std::chrono::steady_clock::now();
  while (seconds_since(start) < seconds) {
    bool idle;
    {
      std::lock_guard<std::mutex> hold(state_->lock);
      pollfd p{state_->listener, POLLIN, 0};
      idle = state_->busy == 0 && (state_->listener < 0 || ::poll(&p, 1, 0) == 0);
    }
    if (idle) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// `count` is the total since the server was made, not since this call. The answers may still be
// under way when it returns; wait_idle covers those.
bool TestHttpServer::wait_for_requests(std::size_t count, double seconds) const {
  std::unique_lock<std::mutex> hold(state_->lock);
  return state_->changed.wait_for(hold, std::chrono::duration<double>(seconds),
                                  [&] { return state_->requests.size() >= count; });
}

}  // namespace tsc::test
