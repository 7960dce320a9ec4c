#pragma once
// The board's side of tsc-notify's tests: a scratch directory with the JSON
// file, written whole and renamed into place as the bridge writes it, and the
// real tsc-notify started on it as a child process, to the end (--once) or
// left running while the test goes on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tsc::notify::test {

using tsc::test::RunResult;
using tsc::test::TempDir;

// A call as the generator writes it; `more` goes before the closing brace.
inline std::string call_line(const std::string& time, const std::string& user, int node = 1,
                             const std::string& more = "") {
  return "{\"time\":\"" + time + "\",\"user\":\"" + user +
         "\",\"place\":\"ANYTOWN, OK\",\"speed\":14400,\"minutes\":26,\"messages\":1,"
         "\"downloads\":0,\"new_user\":false,\"comment\":false,\"paged\":false,"
         "\"end\":\"normal\",\"node\":" +
         std::to_string(node) + more + "}";
}

// The line with the value of one of its keys written over: `raw` as JSON
// writes it ("true", "\"local\"").
inline std::string with_field(std::string line, const std::string& key, const std::string& raw) {
  const std::size_t at = line.find("\"" + key + "\":");
  EXPECT_NE(at, std::string::npos) << key;
  const std::size_t start = at + key.size() + 3;
  const std::size_t end = line.find_first_of(",}", start);
  return line.replace(start, end - start, raw);
}

// The day's calls of a busy board: "CALLER 1" at 08:00 and so on.
inline std::vector<std::string> numbered_calls(int count, const std::string& name = "CALLER") {
  std::vector<std::string> calls;
  for (int i = 1; i <= count; ++i) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d", 8 + i / 60, i % 60);
    calls.push_back(call_line(time, name + " " + std::to_string(i)));
  }
  return calls;
}

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// tsc-notify left running (without --once), its output in files; stopped with
// SIGTERM, as systemd stops it, when the test is done with it.
class RunningNotifier {
 public:
  RunningNotifier(const std::vector<std::string>& args, const TempDir& dir,
                  const std::vector<std::string>& env = {})
      : out_(dir.file("notify.out")), err_(dir.file("notify.err")) {
    tsc::test::Launch l;
    l.program = tsc::test::bin_path("tsc-notify");
    l.args = args;
    l.cwd = dir.path();
    l.env = env;
    l.streams[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    l.streams[1] = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    l.streams[2] = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = tsc::test::launch(l);
    for (int fd : l.streams) ::close(fd);
  }
  ~RunningNotifier() { stop(); }

  // SIGTERM, then its exit status (128 + 15 when the signal ended it).
  int stop() {
    if (pid_ < 0) return status_;
    ::kill(pid_, SIGTERM);
    status_ = tsc::test::wait_for_exit(pid_);
    pid_ = -1;
    return status_;
  }
  pid_t pid() const { return pid_; }
  std::string out() const { return tsc::test::read_file(out_); }
  std::string err() const { return tsc::test::read_file(err_); }
  // Waits until standard error has said `what` `times` times.
  bool says(const std::string& what, int times = 1, double seconds = 20) const {
    return tsc::test::wait_until(seconds, [&] { return count_of(err(), what) >= times; });
  }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

class NotifyTest : public testing::Test {
 protected:
  std::string json() const { return dir_.file("callers.jsonl"); }
  std::string state() const { return dir_.file("notify.state"); }

  // The bridge's new file, whole, renamed over the old one.
  void bridge_writes(const std::vector<std::string>& calls) const {
    std::string bytes;
    for (const std::string& c : calls) bytes += c + "\n";
    dir_.write(".callers.jsonl.new", bytes);
    ASSERT_EQ(std::rename(dir_.file(".callers.jsonl.new").c_str(), json().c_str()), 0);
  }

  // The run's arguments: the JSON file and the state, then `args`.
  std::vector<std::string> with_files(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"--json", json(), "--state", state()};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }

  // tsc-notify --once, to its end.
  RunResult notify_once(const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}) const {
    std::vector<std::string> all = with_files(args);
    all.push_back("--once");
    tsc::test::RunOptions options;
    options.cwd = dir_.path();
    options.env = env;
    return tsc::test::run_program(tsc::test::bin_path("tsc-notify"), all, options);
  }

  TempDir dir_;
};

}  // namespace tsc::notify::test
