#pragma once
// The webhook: each call one HTTP request through libcurl, TLS verified
// against the system's certificate authorities (or the --ca-file ones), with
// a time limit on the whole request. The answer decides what comes next:
//   2xx                 delivered
//   429, 5xx            failed: try again, after Retry-After when it says so
//   any other answer    refused: the call is given up
//   no answer at all    failed: try again (no connection, a timeout, TLS)
// Redirects are not followed. Of the answer's body only its start is read:
// the status decides, and a body that never ends holds nothing up.
//
// A webhook's URL is a secret (its path holds the token): it is shown only
// as its scheme and host ("https://discord.com/..."), and no text from the
// server or from libcurl reaches the journal with the rest of it.
//
// Matrix takes a message by PUT to the room's send URL with a transaction
// id of the sender's: the id is made from the call's key, so a call sent
// again is the same transaction, which the server takes only once.

#include <cstdint>
#include <string>
#include <string_view>

#include "notify/delivery.h"
#include "notify/messages.h"
#include "notify/notify_state.h"

namespace tsc::notify {

struct WebhookSettings {
  std::string url;
  Format format = Format::json;
  double timeout_seconds = 10;
  std::string ca_file;  // empty: the system's
};

class Webhook {
 public:
  explicit Webhook(WebhookSettings settings);
  ~Webhook();
  Webhook(const Webhook&) = delete;
  Webhook& operator=(const Webhook&) = delete;

  Attempt send(const QueuedCall& queued);

 private:
  WebhookSettings settings_;
  void* curl_ = nullptr;
};

// Why a URL cannot be a webhook's, or empty: it must be http:// or https://
// with a host.
std::string url_problem(std::string_view url);

// The URL as it may be shown: "https://discord.com/..." (scheme and host, and
// the port where it has one).
std::string shown_url(std::string_view url);

// The first `keep` bytes of the text with the URL's part after its host
// written "/..." wherever it stands, and so each piece of that part of 8
// bytes or more ("...").
std::string without_secret(std::string_view text, std::string_view url,
                           std::size_t keep = std::string_view::npos);

// A Retry-After value as seconds from `now`: whole or decimal seconds, or an
// HTTP date; -1 when it is neither.
double retry_after_seconds(std::string_view value, std::int64_t now);

// Matrix's send URL with the call's transaction id added to its path.
std::string matrix_request_url(std::string_view url, std::string_view key);

}  // namespace tsc::notify
