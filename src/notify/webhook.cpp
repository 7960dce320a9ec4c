#include "notify/webhook.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "shared/build_info.h"

namespace tsc::notify {
namespace {

constexpr std::size_t kKeptAnswer = 200;  // bytes of the server's answer kept for the journal

// Where the host ends: the first "/", "?" or "#" after the scheme's "//".
std::size_t host_end(std::string_view url) {
  const std::size_t start = url.find("://");
  if (start == std::string_view::npos) return std::string_view::npos;
  const std::size_t end = url.find_first_of("/?#", start + 3);
  return end == std::string_view::npos ? url.size() : end;
}

// The start of the server's answer, as much as the journal shows and as
// many bytes again as the URL has, so that a token the server repeats at the
// edge of what is shown is still found whole and kept out.
struct KeptAnswer {
  std::string bytes;
  std::size_t wanted = 0;
  bool enough = false;  // the transfer was stopped here: the rest is not needed
};

std::size_t keep_answer(char* data, std::size_t size, std::size_t count, void* to) {
  KeptAnswer& answer = *static_cast<KeptAnswer*>(to);
  const std::size_t bytes = size * count;
  answer.bytes.append(data, std::min(bytes, answer.wanted - answer.bytes.size()));
  if (answer.bytes.size() < answer.wanted) return bytes;
  // The status decides, and it is in: a body that never ends (or comes a
  // byte at a time) holds the call up no longer, nor makes it go again.
  answer.enough = true;
  return 0;
}

std::string transaction_id(std::string_view key) {
  std::uint64_t hash = 1469598103934665603ull;
  for (char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char text[32];
  std::snprintf(text, sizeof text, "tsc-notify-%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The server's words, made safe for one journal line.
std::string answer_words(std::string answer, std::string_view url) {
  for (char& c : answer) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || b >= 0x80) c = ' ';
  }
  std::string words = without_secret(answer, url, kKeptAnswer);
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

std::string user_agent() {
  return std::string("tsc-notify/") + build_info::kVersion;
}

}  // namespace

std::string url_problem(std::string_view url) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) {
    return "a webhook URL starts with https:// (or http://)";
  }
  const std::size_t start = url.find("://") + 3;
  if (host_end(url) == start) return "a webhook URL names a host";
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
      return "a webhook URL holds no blanks or control characters";
    }
  }
  return {};
}

std::string shown_url(std::string_view url) {
  const std::size_t end = host_end(url);
  if (end == std::string_view::npos) return "(a webhook URL)";
  std::string shown(url.substr(0, end));
  // user:password@ before the host is a secret too.
  const std::size_t at = shown.rfind('@');
  if (at != std::string::npos) shown.erase(shown.find("://") + 3, at + 1 - (shown.find("://") + 3));
  return end < url.size() ? shown + "/..." : shown;
}

std::string without_secret(std::string_view text, std::string_view url, std::size_t keep) {
  const std::size_t end = host_end(url);
  if (end == std::string_view::npos || end >= url.size()) return std::string(text.substr(0, keep));
  const std::string_view secret = url.substr(end);
  // Each byte of the text that belongs to the secret whole (1) or to a piece
  // of it alone (2), such as a token that the server repeats.
  std::vector<char> mark(text.size(), 0);
  const auto mark_each = [&](std::string_view what, char as) {
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + 1)) {
      for (std::size_t i = at; i < at + what.size(); ++i) mark[i] = mark[i] != 0 ? mark[i] : as;
    }
  };
  mark_each(secret, 1);
  for (std::string_view rest = secret; !rest.empty();) {
    const std::size_t cut = rest.find_first_of("/?&=#");
    const std::string_view piece = rest.substr(0, cut);
    if (piece.size() >= 8) mark_each(piece, 2);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  // What is kept of the text, with each run of such bytes that reaches into
  // it written "/..." or "...".
  std::string out;
  for (std::size_t i = 0; i < std::min(keep, text.size()); ++i) {
    if (mark[i] == 0) {
      out += text[i];
    } else if (i == 0 || mark[i - 1] != mark[i]) {
      out += mark[i] == 1 ? "/..." : "...";
    }
  }
  return out;
}

double retry_after_seconds(std::string_view value, std::int64_t now) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r' || value.back() == '\n')) {
    value.remove_suffix(1);
  }
  if (value.empty()) return -1;
  const std::string text(value);
  if (text.find_first_not_of("0123456789.") == std::string::npos) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() ? seconds : -1;
  }
  const time_t when = curl_getdate(text.c_str(), nullptr);
  if (when < 0) return -1;
  return when > now ? static_cast<double>(when - now) : 0;
}

std::string matrix_request_url(std::string_view url, std::string_view key) {
  const std::size_t query = url.find_first_of("?#", host_end(url));
  std::string path(url.substr(0, query));
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::string out = path + "/" + transaction_id(key);
  if (query != std::string_view::npos) out += url.substr(query);
  return out;
}

Webhook::Webhook(WebhookSettings settings) : settings_(std::move(settings)) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (initialised) curl_ = curl_easy_init();
}

Webhook::~Webhook() {
  if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

Attempt Webhook::send(const QueuedCall& queued) {
  Attempt attempt;
  CURL* curl = static_cast<CURL*>(curl_);
  if (curl == nullptr) {
    attempt.reason = "libcurl could not be started";
    return attempt;
  }
  curl_easy_reset(curl);
  const bool matrix = settings_.format == Format::matrix;
  const std::string url = matrix ? matrix_request_url(settings_.url, queued.key) : settings_.url;
  const std::string body = message_body(settings_.format, queued.call);
  const long timeout_ms = static_cast<long>(settings_.timeout_seconds * 1000);
  KeptAnswer answer;
  answer.wanted = kKeptAnswer + url.size();
  char error[CURL_ERROR_SIZE] = "";
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Expect:");
  const std::string agent = user_agent();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  if (matrix) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_answer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  if (!settings_.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.ca_file.c_str());
  const CURLcode done = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  if (done != CURLE_OK && !(done == CURLE_WRITE_ERROR && answer.enough)) {
    attempt.reason = without_secret(error[0] != '\0' ? error : curl_easy_strerror(done), url);
    return attempt;
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  attempt.reason = "HTTP " + std::to_string(status);
  const std::string words = answer_words(answer.bytes, url);
  if (!words.empty()) attempt.reason += " (" + words + ")";
  if (status >= 200 && status < 300) {
    attempt.outcome = Outcome::delivered;
    return attempt;
  }
  if (status == 429 || status >= 500) {
    curl_header* header = nullptr;
    if (curl_easy_header(curl, "Retry-After", 0, CURLH_HEADER, -1, &header) == CURLHE_OK) {
      attempt.retry_after = retry_after_seconds(header->value, std::time(nullptr));
    }
    attempt.outcome = Outcome::failed;
    return attempt;
  }
  attempt.outcome = Outcome::refused;
  return attempt;
}

}  // namespace tsc::notify
