#pragma once
// The notifier's run: read the JSON file, take its new calls into the state,
// and deliver each target's queue in order, the state replaced whole after
// every call delivered or given up.
//
// A delivery that fails is tried again after a wait that starts at
// first_wait seconds and doubles up to longest_wait, or as long as the
// target's Retry-After asks (up to an hour). Each target has its own queue
// and its own waits: a chat service that is down holds up only its own
// calls.
//
// With `once`, the run ends when every queue is empty, or when a target has
// failed `tries` times in a row (its calls wait for the next run). Without
// it the notifier runs until it is stopped: it watches the JSON file's
// directory (the bridge renames a new file over the old one) and looks at
// the file at least once a minute besides, and it tries a failing target
// again for as long as it takes.

#include <functional>
#include <string>
#include <vector>

#include "notify/delivery.h"
#include "notify/notify_state.h"

namespace tsc::notify {

struct NotifierSettings {
  std::string json_path;
  std::string state_path;
  TakeRules rules;
  bool once = false;
  bool verbose = false;
  double first_wait = 2;
  double longest_wait = 300;
  int tries = 5;
};

// A target as the notifier drives it: one try at one call, and how it is
// named in the journal ("webhook https://discord.com/...", "exec notify.sh").
struct Deliverer {
  std::string name;
  std::function<Attempt(const QueuedCall&)> deliver;
};

// The run: the exit status, 0 when every call taken was delivered, 1 when a
// call was given up or still waits, or the files could not be used. Each
// thing the journal should hear of is one line on standard error; with
// `verbose`, each delivery is one line on standard output.
int run_notifier(const NotifierSettings& settings, Deliverer deliverers[2]);

// The wait before the next try after `failures` failures in a row.
double wait_after(int failures, double retry_after, double first_wait, double longest_wait);

}  // namespace tsc::notify
