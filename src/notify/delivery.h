#pragma once
// How one try to deliver a call to a target went, in the one shape the
// webhook and the command both give.

#include <string>

namespace tsc::notify {

enum class Outcome {
  delivered,  // the target has the call
  refused,    // the target will never take it (a 4xx answer, a command's
              // failure): given up, and the next call goes
  failed,     // try again later (no connection, a timeout, 429, 5xx, exit 75)
};

struct Attempt {
  Outcome outcome = Outcome::failed;
  std::string reason;       // for the journal: "HTTP 500", "exit status 3"
  double retry_after = -1;  // seconds the target asked to wait (Retry-After), or -1
};

}  // namespace tsc::notify
