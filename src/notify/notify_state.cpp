/*
 * Keeps what the notifier must remember between runs, the keys of calls taken and each target's
 * queue, as text with one entry a line. A run takes the lock with hold_state, reads with
 * load_state, lets take_calls compare the calls file with the seen keys and queue what is new, and
 * replaces the file with save_state. state_bytes writes the line forms that read_state takes, so a
 * change of form belongs in both. Loading and locking refuse a file or directory that another user
 * could change, because whatever stands in a queue gets sent.
 */
#include "notify/notify_state.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "shared/file_descriptor.h"
#include "shared/guarded_path.h"
#include "shared/path_text.h"
#include "shared/root_run.h"
#include "shared/temporary_file.h"

namespace tsc::notify {
namespace {

// A state's first line must equal this in full; one with another number is refused, not converted.
constexpr std::string_view kHeader = "tsc-notify state 1";
constexpr std::size_t kLongestState = 256 * 1024 * 1024;

// The date is what stands before the key's first blank; a key without one counts as a date whole.
std::string date_of_key(const std::string& key) {
  return key.substr(0, key.find(' '));
}

// The words of a state line: its name, then the rest.
bool starts_with_word(std::string_view line, std::string_view word, std::string_view& rest) {
  // The blank is part of the match, so "dated x" is no "date" line, and neither is the bare word.
  if (!line.starts_with(word) || line.size() <= word.size() || line[word.size()] != ' ') {
    return false;
  }
  rest = line.substr(word.size() + 1);
  return true;
}

// On success rest moves past the string, so that the caller goes on with what follows; on failure
// it stays where it was.
bool read_key(std::string_view& rest, std::string& key) {
  std::size_t used = 0;
  if (!read_json_string(rest, key, used)) return false;
  rest.remove_prefix(used);
  return true;
}

// The order is target, key, call. The key is a JSON string, so it may hold blanks, and the call
// takes all that is left of the line.
std::string read_queue_line(std::string_view rest, NotifyState& state) {
  Target target = Target::webhook;
  bool known = false;
  for (Target t : kTargets) {
    std::string_view after;
    if (starts_with_word(rest, target_name(t), after)) {
      target = t;
      known = true;
      rest = after;
    }
  }
  if (!known) return "a queue of no known target";
  QueuedCall queued;
  if (!read_key(rest, queued.key) || !rest.starts_with(' ')) return "a queued call without its key";
  rest.remove_prefix(1);
  const std::string problem = read_call(rest, queued.call);
  if (!problem.empty()) return "a queued call that is " + problem;
  // Added at the back, so the order of the lines is the order of delivery.
  state.queue(target).push_back(std::move(queued));
  return {};
}

std::string read_state_line(std::string_view line, NotifyState& state) {
  std::string_view rest;
  if (starts_with_word(line, "date", rest)) {
    state.date = std::string(rest);
    return {};
  }
  if (starts_with_word(line, "listed", rest)) {
    const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), state.listed);
    // The number must fill the rest of the line: "12x" is refused, and so is one too large for the
    // type.
    return r.ec == std::errc() && r.ptr == rest.data() + rest.size() ? "" : "a bad count";
  }
  if (starts_with_word(line, "seen", rest)) {
    std::string key;
    if (!read_key(rest, key) || !rest.empty()) return "a bad key";
    state.seen.insert(std::move(key));
    return {};
  }
  if (starts_with_word(line, "queue", rest)) return read_queue_line(rest, state);
  // An unknown line refuses the whole state: passed over, it would be lost at the next save, which
  // writes only what NotifyState holds.
  return "a line tsc-notify does not write";
}

// Keeps the keys of the newest two dates only.
void forget_old_days(NotifyState& state) {
  std::set<std::string> dates;
  for (const std::string& key : state.seen) dates.insert(date_of_key(key));
  if (dates.size() <= 2) return;
  // The reverse order begins with the newest date, so the next one is the second newest; the size
  // check above makes sure that it exists. Of three dates A < B < C, the keys of B and C stay.
  // Dates are compared as text, so they must sort that way.
  const std::string oldest_kept = *std::next(dates.rbegin());
  std::erase_if(state.seen, [&](const std::string& key) { return date_of_key(key) < oldest_kept; });
}

// Root counts as an owner here, since it could change the file anyway.
bool owned_here(const struct stat& st) {
  return st.st_uid == ::geteuid() || st.st_uid == 0;
}

const char* const kWhy = ", who could make tsc-notify send what they like; ";
const char* const kKeepIt = "keep the state where only tsc-notify's user can change it";

// Why someone besides this run's user and root could change the state
// file's directory: another user's, or open to writing by a group or
// everyone. Such a one could put a state of their making in the file's
// place. Empty when nobody could, or when there is no such directory (the
// write that needs it says so).
std::string others_could_change_directory(const std::string& path) {
  const std::string name = directory_of(path);
  struct stat dir {};
  // stat follows links, so the directory that is really used is judged, not a link to it.
  if (::stat(name.c_str(), &dir) != 0) return {};
  if (!owned_here(dir)) {
    return "its directory " + name + " belongs to another user (uid " + std::to_string(dir.st_uid) +
           ")" + kWhy + kKeepIt;
  }
  // The sticky bit makes no difference: a directory open to everyone is refused even where it is
  // set.
  if ((dir.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "its directory " + name + " may be written by its group or by everyone" + kWhy + kKeepIt;
  }
  return {};
}

// The same for the file itself.
std::string others_could_change_file(const std::string& path, const struct stat& file) {
  if (!owned_here(file)) {
    return "belongs to another user (uid " + std::to_string(file.st_uid) + ")" + kWhy + kKeepIt;
  }
  if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::string("may be written by its group or by everyone") + kWhy + "chmod go-w " + path;
  }
  return {};
}

std::string count_of(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const char* target_name(Target target) {
  return target == Target::webhook ? "webhook" : "exec";
}

// The notifier also compares two of these to tell whether anything changed, so equal states must
// give equal bytes.
std::string state_bytes(const NotifyState& state) {
  std::string out = std::string(kHeader) + "\n";
  if (!state.date.empty()) out += "date " + state.date + "\n";
  out += "listed " + std::to_string(state.listed) + "\n";
  for (const std::string& key : state.seen) out += "seen " + json_string(key) + "\n";
  for (Target t : kTargets) {
    for (const QueuedCall& q : state.queue(t)) {
      // The call's line comes last and unquoted: it may hold blanks, but a newline in it would
      // break the form.
      out += std::string("queue ") + target_name(t) + " " + json_string(q.key) + " " + q.call.line +
             "\n";
    }
  }
  return out;
}

// Empties the state first and fills it line by line, so after a problem it may be half filled and
// must not be used. exists turns true only when every line was taken.
std::string read_state(std::string_view bytes, NotifyState& state) {
  state = NotifyState{};
  int number = 0;
  bool header = false;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // Every line is written with its newline, so a last one without it means that part of the file
    // is gone.
    if (end == std::string_view::npos) return "its last line is cut short";
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    ++number;
    if (!header) {
      if (line != kHeader) return "it is no tsc-notify state";
      header = true;
      continue;
    }
    const std::string problem = read_state_line(line, state);
    if (!problem.empty()) return "line " + std::to_string(number) + " holds " + problem;
  }
  if (!header) return "it is empty";
  state.exists = true;
  return {};
}

std::string load_state(const std::string& path, NotifyState& state) {
  state = NotifyState{};
  if (std::string problem = others_could_change_directory(path); !problem.empty()) return problem;
  int err = 0;
  // O_NONBLOCK keeps the opening of a pipe from waiting for a writer; the check for a regular file
  // then turns it away.
  FileDescriptor fd = open_guarded(path, O_RDONLY | O_NONBLOCK, 0, err);
  if (!fd.is_open()) {
    // No file is no problem: exists stays false, and take_calls takes that for a first run.
    if (err == ENOENT) return {};
    return err == ELOOP ? "is a symbolic link; nothing is read through it" : std::strerror(err);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (std::string problem = others_could_change_file(path, st); !problem.empty()) return problem;
  if (std::string refused = refused_source(st); !refused.empty()) return refused;
  std::string bytes;
  // A day's keys and a queue take a few hundred kilobytes at most.
  if (int read_err = fd.read_to_end(bytes, kLongestState)) return std::strerror(read_err);
  if (bytes.size() > kLongestState) return "is larger than a state file ever is";
  return read_state(bytes, state);
}

// The lock lasts as long as the caller keeps the descriptor open.
std::string hold_state(const std::string& path, FileDescriptor& lock) {
  if (std::string problem = others_could_change_directory(path); !problem.empty()) return problem;
  // A file of its own, because each save puts a new file in the state's place, and a lock on the
  // old one would not cover it.
  const std::string name = path + ".lock";
  int err = 0;
  lock = open_guarded(name, O_RDWR | O_CREAT | O_NONBLOCK, 0600, err);
  if (!lock.is_open()) {
    return name + ": " + (err == ELOOP ? "is a symbolic link" : std::strerror(err));
  }
  struct stat st {};
  if (::fstat(lock.get(), &st) != 0) return name + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return name + ": is not a regular file";
  if (std::string problem = others_could_change_file(name, st); !problem.empty()) {
    return name + ": " + problem;
  }
  // LOCK_NB: a second run is told at once and does not queue up behind the first.
  if (uninterrupted([&] { return ::flock(lock.get(), LOCK_EX | LOCK_NB); }) == 0) return {};
  if (errno == EWOULDBLOCK) {
    return "another tsc-notify works with it now (it holds " + name +
           "); a state is for one notifier at a time";
  }
  // A file system that takes no locks (NFS without its lock manager): the
  // runs cannot be kept apart there, and this one goes on.
  if (errno == ENOLCK) return {};
  return name + ": " + std::strerror(errno);
}

// The file is put in place last, after its mode is set and its bytes are written, so an error in
// those steps returns before the old state is replaced.
std::string save_state(const std::string& path, const NotifyState& state) {
  Replacement replacement;
  if (int err = replacement.begin(path, OldFile::writable)) {
    const char* refusal = refusal_text(replacement.refusal());
    return refusal != nullptr ? refusal : std::strerror(err);
  }
  // Whatever the umask, the new state is no more open to others' writing
  // than load_state takes.
  struct stat st {};
  const int fd = replacement.file().get();
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
      ::fchmod(fd, st.st_mode & 0777 & ~(S_IWGRP | S_IWOTH)) != 0) {
    return std::strerror(errno);
  }
  if (int err = replacement.file().write_all(state_bytes(state))) return std::strerror(err);
  if (int err = replacement.finish(true)) return std::strerror(err);
  if (int err = replacement.put_in_place(true)) return std::strerror(err);
  return {};
}

bool hidden_user(const std::vector<std::string>& patterns, const std::string& user) {
  for (const std::string& pattern : patterns) {
    // Shell wildcards against the whole name, letter case counting; without flags, "*" also
    // matches a slash or a leading period.
    if (fnmatch(pattern.c_str(), user.c_str(), 0) == 0) return true;
  }
  return false;
}

// Changes the state in memory and returns what the journal should hear; saving is left to the
// caller.
std::vector<std::string> take_calls(NotifyState& state, const CallsFile& file,
                                    const TakeRules& rules) {
  std::vector<std::string> said;
  for (Target t : kTargets) {
    std::deque<QueuedCall>& queue = state.queue(t);
    // A target no longer asked for loses its queue, or its old calls would go out whenever it was
    // asked for again.
    if (rules.targets[static_cast<int>(t)] || queue.empty()) continue;
    said.push_back(count_of(queue.size(), "call was", "calls were") + " waiting for " +
                   target_name(t) + ", which is not asked for now: dropped");
    queue.clear();
  }
  if (file.missing) {
    if (!state.exists) said.push_back("first run, and no file yet: every call it lists is new");
    // The next reading with this state is then no first run, so its calls are queued even without
    // from_start.
    state.exists = true;
    return said;
  }

  const bool first_run = !state.exists;
  // Starts from the state's own date, so a file that lists only older calls does not set the date
  // back.
  std::string newest = state.date;
  for (const ListedCall& c : file.calls) newest = std::max(newest, c.date);
  if (!first_run && !state.date.empty() && newest > state.date) {
    said.push_back("a new day, " + newest);
  } else if (!first_run && newest == state.date &&
             file.calls.size() < static_cast<std::size_t>(state.listed)) {
    said.push_back("lists " + count_of(file.calls.size(), "call", "calls") + ", " +
                   std::to_string(state.listed) +
                   " before: the calls no longer listed were taken already");
  }

  // The newest two dates are the ones whose keys are kept; a call of an
  // older date is no new call.
  std::set<std::string> dates;
  // The file's dates count along with the seen ones, so a new day moves the limit at once: with B
  // and C seen and D listed, C is the oldest kept, and an unseen call of B is too old.
  for (const std::string& key : state.seen) dates.insert(date_of_key(key));
  for (const ListedCall& c : file.calls) dates.insert(c.date);
  const std::string oldest_kept = dates.size() > 2 ? *std::next(dates.rbegin()) : "";

  std::size_t taken = 0, queued = 0, too_old = 0;
  for (const ListedCall& c : file.calls) {
    // Either key marks a call as taken already.
    if (state.seen.contains(c.key) || (!c.old_key.empty() && state.seen.contains(c.old_key))) {
      continue;
    }
    // The keys of such dates are forgotten, so without this test their calls would look new at
    // every reading.
    if (c.date < oldest_kept) {
      ++too_old;
      continue;
    }
    // Marked as seen before the rules are asked, so a hidden call, or one passed over on the first
    // run, is not sent when the rules change later. A second call with the same key in this file
    // is skipped as well.
    state.seen.insert(c.key);
    ++taken;
    if ((first_run && !rules.from_start) || hidden_user(rules.hidden, c.call.text("user"))) {
      continue;
    }
    for (Target t : kTargets) {
      // Each target gets an entry of its own, so one can finish with the call while the other
      // still waits.
      if (rules.targets[static_cast<int>(t)]) state.queue(t).push_back({c.key, c.call});
    }
    ++queued;
  }
  if (first_run) {
    said.push_back(rules.from_start
                       ? "first run: sending the " + count_of(queued, "call", "calls") +
                             " listed already"
                       : "first run: " + count_of(taken, "call", "calls") +
                             " listed already, taken as sent (--from-start would send them)");
  }
  if (too_old > 0) {
    said.push_back(count_of(too_old, "call", "calls") + " of a day before " + oldest_kept +
                   ", not sent");
  }
  state.exists = true;
  state.date = newest;
  // Counts every call listed, new or not; the next reading compares its own count with this to
  // notice a shorter list.
  state.listed = static_cast<int>(file.calls.size());
  // Comes after the new keys are in, so that their dates decide which older ones go.
  forget_old_days(state);
  return said;
}

}  // namespace tsc::notify
