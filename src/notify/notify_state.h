#pragma once
// What tsc-notify keeps between runs, in its state file: the keys of the
// calls it has taken from the JSON file, and for each target (the webhook,
// the command) the calls still to be delivered to it, in order. A call is
// put in the queues in the same replacement of the state file that records
// its key, and leaves a queue in the one after its delivery, so that a kill
// at any moment neither loses a call nor sends one twice, but for a call
// that reached its target just before the kill (or before a state that could
// not be written): that one goes again.
//
// The file, replaced whole each time:
//   tsc-notify state 1
//   date 2025-03-06                 the newest date of a call taken
//   listed 12                       how many calls the JSON file listed
//   seen "2025-03-06 1 \"14:05\" \"JOHN SMITH\" #1"
//   queue webhook "<key>" {"time":"14:05",...}
// Keys are kept for the newest two dates: a call of an older date is not new.

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "notify/calls_file.h"
#include "shared/file_descriptor.h"

namespace tsc::notify {

enum class Target { webhook, command };
inline constexpr Target kTargets[] = {Target::webhook, Target::command};
const char* target_name(Target target);  // "webhook", "exec"

struct QueuedCall {
  std::string key;
  CallObject call;
};

struct NotifyState {
  bool exists = false;  // false before the first run
  std::string date;
  int listed = 0;
  std::set<std::string> seen;
  std::deque<QueuedCall> queues[2];  // by Target

  std::deque<QueuedCall>& queue(Target t) { return queues[static_cast<int>(t)]; }
  const std::deque<QueuedCall>& queue(Target t) const { return queues[static_cast<int>(t)]; }
};

// The state file's bytes, and back: empty, or what is wrong with them.
std::string state_bytes(const NotifyState& state);
std::string read_state(std::string_view bytes, NotifyState& state);

// The state file at `path`, read by the guard's rule (never through a link):
// empty, or what is wrong with it. No file is the state before the first run.
// A state that another user could change (the file or its directory theirs,
// or open to writing by a group or everyone) is refused: they could queue
// calls of their own making for the command, or mark every call sent.
std::string load_state(const std::string& path, NotifyState& state);
// The state held for this run alone: an exclusive lock on the file PATH.lock
// beside it (made there once, and left there), which a second tsc-notify on
// the same state cannot take while this one runs; the two would otherwise
// take each new call and send it twice. Empty, with `lock` open for as long
// as the run goes, or why the state cannot be held.
std::string hold_state(const std::string& path, FileDescriptor& lock);

// Replaces the state file whole, synced to the disk, without a write bit
// for its group or others: empty, or why it could not be.
std::string save_state(const std::string& path, const NotifyState& state);

struct TakeRules {
  bool targets[2] = {false, false};  // which targets are asked for, by Target
  std::vector<std::string> hidden;   // --hide patterns, upper-cased
  bool from_start = false;           // a first run queues what the file lists already
};

// The calls of a new reading of the file taken into the state: each call
// with a key not seen before is seen now and queued for every target, unless
// it is hidden. Returns one line for each thing the journal should hear of:
// the first run, a new day, a file that lists fewer calls than before.
std::vector<std::string> take_calls(NotifyState& state, const CallsFile& file,
                                    const TakeRules& rules);

// Whether --hide hides a user: a shell pattern (fnmatch) matched against the
// name as the list shows it, upper-cased.
bool hidden_user(const std::vector<std::string>& patterns, const std::string& user);

}  // namespace tsc::notify
