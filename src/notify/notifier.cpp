/*
 * Reads the calls file, queues its new calls in the state and tries each target's queue from the
 * head. go locks the state before loading it, then alternates deliver_due with a wait that ends at
 * the next due try, at news from DirectoryWatch or after a minute. read_file adds to the shared
 * state_ and deliver_due pops from it, and each saves what it changed. TargetProgress lives in
 * memory only, so a restart begins the waits anew. With once, no watch is set and the loop ends
 * when next_try finds nothing left to try.
 */
#include "notify/notifier.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "notify/messages.h"
#include "shared/file_descriptor.h"
#include "shared/path_text.h"

namespace tsc::notify {
namespace {

constexpr double kLongestRetryAfter = 3600;
// Without an event, the file is looked at this often all the same.
constexpr double kLookAgain = 60;

// A steady clock, so that setting the system's time neither shortens nor stretches a wait; the
// values mean nothing outside this process.
double seconds_now() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g s", seconds);
  return text;
}

void say_line(int fd, const std::string& line) {
  (void)write_all(fd, line + "\n");
}

// What the file is now, to tell whether it has changed since it was read.
struct FileIdentity {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};

  // The inode tells a new file renamed over the old one even when size and time agree; size and
  // time tell a file rewritten in place.
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

FileIdentity identity_of(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  // lstat judges a link itself, not what it points to. Any failure reads as "not there", so two
  // failures in a row compare equal and cause no new reading.
  if (lstat(path.c_str(), &st) != 0) return id;
  id.exists = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime = st.st_mtim;
  return id;
}

// The JSON file's directory, watched for the file's name.
class DirectoryWatch {
 public:
  explicit DirectoryWatch(const std::string& path)
      : directory_(directory_of(path)), name_(file_name_of(path)) {
    // Non-blocking, because drain reads until nothing is left and would otherwise hang on its last
    // read.
    fd_ = FileDescriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  }

  // Sets the watch when there is none: false while it cannot be set.
  bool ensure(std::string& problem) {
    if (watch_ >= 0) return true;
    if (!fd_.is_open()) {
      problem = std::string("inotify: ") + std::strerror(errno);
      return false;
    }
    // The directory is watched rather than the file: a rename puts another inode under the name,
    // and a watch on the old one would not see it.
    watch_ = inotify_add_watch(fd_.get(), directory_.c_str(),
                               IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                   IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (watch_ < 0) {
      problem = directory_ + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  // Waits up to `seconds` for news of the file; true when there is some.
  bool wait(double seconds) {
    pollfd p{fd_.get(), POLLIN, 0};
    // Rounded up, so that a wait does not end a fraction early and make the loop spin: 0.0004 s
    // becomes 1 ms. A time already past becomes 0.
    const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000));
    // Without an inotify descriptor poll gets no entries and simply sleeps, which leaves the
    // regular look at the file.
    if (poll(&p, fd_.is_open() ? 1 : 0, ms) <= 0) return false;
    return drain();
  }

  // Reads the events there are, without waiting.
  bool drain() {
    bool news = false;
    // The events are read in place through a cast, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = read(fd_.get(), buffer, sizeof buffer);
      if (n <= 0) return news;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
          // The directory went: the watch is set again when it is back.
          if (e->mask & IN_IGNORED) watch_ = -1;
          news = true;
        } else if (e->len > 0 && name_ == e->name) {
          news = true;
        }
        // len counts the padding after the name too, so this lands on the next event.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  std::string directory_;
  std::string name_;
  FileDescriptor fd_;
  int watch_ = -1;
};

struct TargetProgress {
  int failures = 0;       // in a row, for the call at the head of the queue
  // 0 lies in the past, so a fresh TargetProgress is due at once.
  double next_try = 0;    // when the head may be tried again (seconds_now)
  bool given_up = false;  // with --once: tried enough this run
};

// One run from lock to exit status. The settings and deliverers are only referred to and must
// outlive it.
class Run {
 public:
  Run(const NotifierSettings& settings, Deliverer* deliverers)
      : s_(settings), deliverers_(deliverers), watch_(settings.json_path) {}

  int go() {
    // The lock comes before the loading: two runs that had both loaded the same queue would both
    // send it. The member state_lock_ holds it as long as the Run lives.
    if (std::string problem = hold_state(s_.state_path, state_lock_); !problem.empty()) {
      journal("state " + s_.state_path + ": " + problem);
      return 1;
    }
    if (std::string problem = load_state(s_.state_path, state_); !problem.empty()) {
      journal("state " + s_.state_path + ": " + problem);
      return 1;
    }
    // Set before the first reading, so that a change made between reading and waiting still leaves
    // an event.
    if (!s_.once) set_watch();
    if (!read_file()) return 1;
    for (;;) {
      if (!deliver_due()) return 1;
      const double next = next_try();
      if (s_.once) {
        if (next < 0) return trouble_ ? 1 : 0;
        // The file is read just once in this mode, so a plain sleep is enough.
        pause(next - seconds_now());
        continue;
      }
      // Tried again each round, as drain drops the watch when the directory goes.
      set_watch();
      const double wait = next < 0 ? kLookAgain : std::min(kLookAgain, next - seconds_now());
      watch_.wait(wait);
      // The answer of wait is not needed: the file's identity is compared either way, so a missed
      // event costs a minute at most.
      if (!changed_file_read()) return 1;
    }
  }

 private:
  void journal(const std::string& line) { say_line(STDERR_FILENO, "tsc-notify: " + line); }

  void about_file(const std::string& line) { journal(s_.json_path + ": " + line); }

  void set_watch() {
    std::string problem;
    if (watch_.ensure(problem)) {
      watch_problem_.clear();
      return;
    }
    // The same problem is told once, not every minute; a watch that is set clears it, so a later
    // loss is told again.
    if (problem != watch_problem_) {
      journal("cannot watch " + problem + "; looking at the file every " +
              seconds_text(kLookAgain));
    }
    watch_problem_ = problem;
  }

  bool changed_file_read() {
    const FileIdentity now = identity_of(s_.json_path);
    if (now == last_read_) return true;
    return read_file();
  }

  // A new reading of the file taken in; false when the state could not be
  // written.
  bool read_file() {
    // Taken before the reading: a change during it then shows as a difference and brings another
    // reading, where the other order could miss it.
    last_read_ = identity_of(s_.json_path);
    const CallsFile file = read_calls_file(s_.json_path);
    if (file.missing != was_missing_ && file.missing) {
      about_file("missing; its calls are taken once it is there");
    }
    was_missing_ = file.missing;
    if (!file.problem.empty()) {
      if (file.problem != file_problem_) about_file(file.problem);
      file_problem_ = file.problem;
      trouble_ = true;
      // True although the file was unusable: the calls queued earlier can still be delivered.
      return true;
    }
    file_problem_.clear();
    for (const BadLine& bad : file.bad_lines) {
      // A bad line that stays in the file is reported once per run, however often the file is read
      // again.
      if (!reported_lines_.insert(bad.fingerprint).second) continue;
      about_file("line " + std::to_string(bad.number) + " is no call (" + bad.problem +
                 "): passed over");
    }
    // Compared in the form that is saved, so a reading that changes none of those bytes writes
    // nothing.
    const std::string before = state_bytes(state_);
    for (const std::string& line : take_calls(state_, file, s_.rules)) about_file(line);
    if (state_bytes(state_) == before) return true;
    return save("");
  }

  bool save(const std::string& after) {
    const std::string problem = save_state(s_.state_path, state_);
    if (problem.empty()) return true;
    journal("state " + s_.state_path + ": " + problem + after);
    return false;
  }

  // Tries each target whose head is due, call after call while they go
  // through; false when the state could not be written.
  bool deliver_due() {
    for (Target t : kTargets) {
      const Deliverer& d = deliverers_[static_cast<int>(t)];
      TargetProgress& p = progress_[static_cast<int>(t)];
      std::deque<QueuedCall>& queue = state_.queue(t);
      while (d.deliver && !queue.empty() && !p.given_up && seconds_now() >= p.next_try) {
        const QueuedCall& head = queue.front();
        const Attempt a = d.deliver(head);
        // Built before pop_front, after which head refers to nothing.
        const std::string what = d.name + ": " + call_summary(head.call);
        if (a.outcome == Outcome::failed) {
          failed(p, what, a);
          // The failed call stays at the head, and those behind it wait, which keeps the target's
          // calls in order.
          break;
        }
        if (a.outcome == Outcome::refused) {
          journal(what + ": " + a.reason + "; given up");
          trouble_ = true;
        } else if (s_.verbose) {
          say_line(STDOUT_FILENO, "sent " + what);
        }
        queue.pop_front();
        // Delivered or refused, the call is done with, so the next one starts without its failures
        // and is due at once.
        p = TargetProgress{};
        // Saved after each call, not after the queue: a run that dies in between repeats one call
        // at most per target.
        if (!save("; the call just sent may be sent again")) return false;
        // A burst of calls takes a while: news of the file meanwhile is kept.
        if (!s_.once && watch_.drain() && !changed_file_read()) return false;
      }
    }
    return true;
  }

  // With tries 5 and first_wait 2, a once run waits 2, 4, 8 and 16 s and gives up at the fifth
  // failure. The wait is counted from the end of the try.
  void failed(TargetProgress& p, const std::string& what, const Attempt& a) {
    ++p.failures;
    if (s_.once && p.failures >= s_.tries) {
      journal(what + ": " + a.reason + "; tried " + std::to_string(p.failures) +
              (p.failures == 1 ? " time" : " times") + ", the calls wait for the next run");
      p.given_up = true;
      trouble_ = true;
      return;
    }
    const double wait = wait_after(p.failures, a.retry_after, s_.first_wait, s_.longest_wait);
    journal(what + ": " + a.reason + "; trying again in " + seconds_text(wait));
    p.next_try = seconds_now() + wait;
  }

  // When the next try is due, or -1 when nothing waits to be tried.
  double next_try() const {
    double next = -1;
    for (Target t : kTargets) {
      const TargetProgress& p = progress_[static_cast<int>(t)];
      if (!deliverers_[static_cast<int>(t)].deliver || state_.queue(t).empty() || p.given_up) {
        continue;
      }
      if (next < 0 || p.next_try < next) next = p.next_try;
    }
    return next;
  }

  static void pause(double seconds) {
    if (seconds <= 0) return;
    timespec t{static_cast<time_t>(seconds),
               static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
    // nanosleep leaves the time still to go in t, so a signal does not shorten the pause.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
  }

  const NotifierSettings& s_;
  Deliverer* deliverers_;
  DirectoryWatch watch_;
  FileDescriptor state_lock_;
  NotifyState state_;
  // Indexed by the value of Target, as deliverers_ is.
  TargetProgress progress_[2];
  FileIdentity last_read_;
  bool was_missing_ = false;
  bool trouble_ = false;
  std::string file_problem_;
  std::string watch_problem_;
  std::set<std::uint64_t> reported_lines_;
};

}  // namespace

// With first_wait 2 and longest_wait 300 the waits are 2, 4, 8 and so on to 256, then 300 from the
// ninth failure; the doubling stops there, so a long outage cannot overflow it. A Retry-After only
// lengthens the wait, even past longest_wait: 600 gives 600, 7200 gives 3600, and 1 changes
// nothing.
double wait_after(int failures, double retry_after, double first_wait, double longest_wait) {
  double wait = first_wait;
  for (int i = 1; i < failures && wait < longest_wait; ++i) wait *= 2;
  wait = std::min(wait, longest_wait);
  if (retry_after > 0) wait = std::max(wait, std::min(retry_after, kLongestRetryAfter));
  return wait;
}

int run_notifier(const NotifierSettings& settings, Deliverer deliverers[2]) {
  return Run(settings, deliverers).go();
}

}  // namespace tsc::notify
