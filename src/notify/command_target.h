#pragma once
// --exec COMMAND: for each call, COMMAND runs with the call's object (one
// line) on its standard input and the call's fields in its environment:
// TSC_ and the key upper-cased (TSC_USER, TSC_TIME, TSC_NODE, TSC_NEW_USER,
// ...) for each key of small letters, digits and "_" but notify_..., strings
// with every control character a blank, true and false as they stand, null
// as empty. No shell: COMMAND is split into words at
// blanks, '...' and "..." keep blanks in a word and a backslash keeps the
// next character; a sysop who wants a shell writes one (sh -c '...').
//
// Its exit status decides: 0 delivered, 75 (EX_TEMPFAIL) try again later,
// any other refused (the call is given up). One that outlasts the time limit
// is killed, with what it started, and tried again later. Its standard
// output and error are tsc-notify's (the journal, under systemd).

#include <string>
#include <string_view>
#include <vector>

#include "notify/delivery.h"
#include "notify/notify_state.h"

namespace tsc::notify {

// The words of COMMAND; empty with `problem` set when it cannot be split
// (an open quote, no words).
std::vector<std::string> command_words(std::string_view command, std::string& problem);

// The settings the command gets for a call, NAME=value each.
std::vector<std::string> call_environment(const CallObject& call);

class CommandTarget {
 public:
  CommandTarget(std::vector<std::string> words, double timeout_seconds)
      : words_(std::move(words)), timeout_seconds_(timeout_seconds) {}

  Attempt run(const QueuedCall& queued) const;

 private:
  std::vector<std::string> words_;
  double timeout_seconds_;
};

// The environment variable that may hold the webhook's URL; the command
// never gets it.
inline constexpr char kWebhookVariable[] = "TSC_NOTIFY_WEBHOOK";

}  // namespace tsc::notify
