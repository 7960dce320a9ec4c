// Every program against a failing system: each occurrence of each file-system
// call of a normal run is made to fail (EIO, ENOSPC), or to be interrupted
// (EINTR), or the program is killed there (SIGKILL, SIGTERM), one occurrence
// a run, with strace's fault injection (`strace -e inject=CALL:...:when=N`).
// The real programs are started under strace by the tests' launcher, each in a
// scratch board copied from one laid out for it.
//
// Each run is judged:
//   - every output is exactly its old file or exactly the new one (bytes and
//     permission bits), and a pair that belongs together is old or new as one;
//   - a failure is one line that gives the injected errno's text, and a run
//     that says nothing has put every output in place; a failed sync, a
//     directory that cannot be read or file flags that cannot be read are
//     never passed over;
//   - an interrupted call is made again: the run is as if nothing happened;
//   - no temporary file is left, except by a run killed outright;
//   - the next normal run succeeds, with every output new and nothing left
//     beside them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generator_test_support.h"
#include "shared/dos_file.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace tsc::test {
namespace {

namespace fs = std::filesystem;

// The calls on files and directories that the programs make, by the names
// strace knows them by; those a program's normal run makes are failed.
const char* const kFileSystemCalls[] = {
    "openat",     "openat2",  "open",      "newfstatat",      "fstat",     "statx",    "fcntl",
    "getdents64", "read",     "pread64",   "write",           "pwrite64",  "close",    "fsync",
    "fdatasync",  "flock",    "faccessat", "faccessat2",      "access",    "renameat", "renameat2",
    "rename",     "unlinkat", "unlink",    "copy_file_range", "ftruncate", "lseek",    "fchmod",
    "fchown",     "fchdir",   "getcwd",    "readlinkat",      "readlink",  "mkdirat",  "linkat"};

// The run date as the programs take it under TZ=UTC0 (set so that no run
// reads /etc/localtime, whose failure would only change the date).
std::string utc_date() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%y", &t);
  return text;
}

void write_file(const fs::path& path, const std::string& bytes, unsigned mode = 0644) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, static_cast<fs::perms>(mode));
}

// Longer than any new output, so that an old file written over in place
// would show its tail.
const std::string kOld = [] {
  std::string old;
  for (int i = 0; i < 400; ++i) old += "the old file, which readers are still reading\r\n";
  return old;
}();
constexpr unsigned kOldMode = 0640;  // kept by a replacement

std::string todays_log() {
  return generator::test::dos_text(generator::test::example_log_lines(utc_date()));
}

std::string yesterdays_log() {
  return generator::test::dos_text(generator::test::example_log_lines("01/01/80"));
}

// A program, what it is run with, and what it writes.
struct Subject {
  const char* name;
  // Its arguments; "{dir}" stands for the scratch board's path.
  std::vector<std::string> args;
  std::string cwd;  // below the board
  std::string input;
  void (*lay_out)(const fs::path& dir);
  std::vector<std::string> outputs;  // below the board
  // The outputs are old or new together; but a run killed outright between
  // the renames of the pair may leave them mixed, and then the first one's old
  // file under this second name as the sign of it. Null: no pair.
  const char* pair_sign;
  int failure_status;
  int mark_left_status;  // a run that failed and left the board's mark; 0: none
  // The module of a DOS program's run-time stop, on standard output; null:
  // the failure is a line on standard error, "<name>: ...".
  const char* module;
  const char* mark;  // a file the board leaves before each run, or null
};

void generator_board(const fs::path& dir) {
  write_file(dir / "ACTIVITY.1", todays_log());
  write_file(dir / "BBSTSC.CFG", "OFF\r\n 0 \r\nWelcome\r\n");
  write_file(dir / "CALLERS.BBS", kOld, kOldMode);
  write_file(dir / "calls.jsonl", kOld, kOldMode);
}

void configure_board(const fs::path& dir) {
  write_file(dir / "BBSTSC.CFG", "OFF\r\n 0 \r\nthe old message\r\n", kOldMode);
  write_file(dir / "POSTCALL.BAT", "CD C:\\OLD\r\nBBSTSC2.EXE\r\n", kOldMode);
}

void show_board(const fs::path& dir) {
  std::string screen;
  for (int i = 0; i < 30; ++i) screen += "@0E@Hello, line " + std::to_string(i) + "\r\n";
  write_file(dir / "screen.bbs", screen);
  write_file(dir / "out.html", kOld, kOldMode);
  write_file(dir / "out.ans", kOld, kOldMode);
}

// A DOS board on drive C: (the scratch directory), the host doing its
// post-call steps, the call mark left.
void post_board(const fs::path& dir) {
  const fs::path tsc = dir / "BBS/TSC";
  write_file(dir / "BBS/ACTIVITY.1", todays_log());
  write_file(dir / "BBS/DISP/HELLO9.BBS", kOld, kOldMode);
  write_file(tsc / "BBSTSC.CFG", "OFF\r\n 0 \r\nWelcome\r\n");
  write_file(tsc / "POSTCALL.BAT",
             "CD C:\\BBS\\TSC\r\ncopy C:\\BBS\\activity.1 C:\\BBS\\TSC\r\nBBSTSC2.EXE\r\n"
             "copy CALLERS.BBS C:\\BBS\\DISP\\HELLO9.BBS\r\nCD C:\\BBS\r\n \r\n");
  // An old copy of the log, so that the new one is copied in place beside
  // the generator.
  write_file(tsc / "ACTIVITY.1", yesterdays_log());
  for (const char* name : {"CALLERS.BBS", "callers.html", "callers.ans", "calls.jsonl"}) {
    write_file(tsc / name, kOld, kOldMode);
  }
}

const Subject kSubjects[] = {
    {"bbstsc2",
     {"--json", "calls.jsonl"},
     "",
     "",
     generator_board,
     {"CALLERS.BBS", "calls.jsonl"},
     nullptr,
     255,
     0,
     "BBSTSC2",
     nullptr},
    {"tsc-cfg",
     {},
     "",
     "1\nOpen 24 hours a day\nD:\\BBS\nD:\\BBS\\DOORS\\LIST\nD:\\BBS\\DISP\\HELLO9.BBS\n",
     configure_board,
     {"BBSTSC.CFG", "POSTCALL.BAT"},
     "BBSTSC.CFG.OLD",
     255,
     0,
     "TSC-CFG",
     nullptr},
    {"tsc-show",
     {"--html", "out.html", "--ansi", "out.ans", "--date", "03/05/96", "screen.bbs"},
     "",
     "",
     show_board,
     {"out.html", "out.ans"},
     nullptr,
     1,
     0,
     nullptr,
     nullptr},
    {"tsc-post",
     {"--drive", "C={dir}", "--marker", "--html", "callers.html", "--ansi", "callers.ans", "--json",
      "calls.jsonl"},
     "BBS/TSC",
     "",
     post_board,
     {"BBS/DISP/HELLO9.BBS", "BBS/TSC/CALLERS.BBS", "BBS/TSC/callers.html", "BBS/TSC/callers.ans",
      "BBS/TSC/calls.jsonl"},
     nullptr,
     1,
     3,
     nullptr,
     "BBS/TSC/CALLDONE.FLG"},
};

struct FileState {
  bool exists = false;
  std::string bytes;
  unsigned mode = 0;
  bool operator==(const FileState&) const = default;
};

FileState state_of(const fs::path& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return {};
  return {true, read_file(path), static_cast<unsigned>(st.st_mode & 07777)};
}

std::string shown(const FileState& s) {
  if (!s.exists) return "(none)";
  std::ostringstream out;
  out << "mode " << std::oct << s.mode << ", " << std::dec << s.bytes.size() << " bytes: \""
      << s.bytes.substr(0, 60) << "\"";
  return out.str();
}

std::set<std::string> entries_below(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    names.insert(fs::relative(e.path(), dir).string());
  }
  return names;
}

// ".NAME." and eight hexadecimal digits: a replacement's temporary file.
bool is_temporary(const std::string& relative) {
  static const std::regex temporary(R"(\..+\.[0-9a-f]{8})");
  return std::regex_match(fs::path(relative).filename().string(), temporary);
}

// What a fault does to the call.
struct Fault {
  const char* name;
  const char* injection;  // after "inject=CALL:"
  int error;              // the errno given; 0 for a signal
  int signal;
};

const Fault kFaults[] = {
    {"EIO", "error=EIO", EIO, 0},           {"ENOSPC", "error=ENOSPC", ENOSPC, 0},
    {"EINTR", "error=EINTR", EINTR, 0},     {"SIGKILL", "signal=KILL", 0, SIGKILL},
    {"SIGTERM", "signal=TERM", 0, SIGTERM},
};

// One occurrence of a call in a normal run: the Nth of its name in its thread.
struct Occurrence {
  std::string call;
  int n;
  std::string line;  // as strace shows it, for the report
};

class Board {
 public:
  Board(const Subject& subject) : subject_(subject) {
    subject.lay_out(dir_.path());
    if (subject.mark != nullptr) leave_mark();
  }
  const fs::path path() const { return dir_.path(); }
  void leave_mark() const { write_file(path() / subject_.mark, "call ended\r\n"); }

  std::vector<std::string> command() const {
    std::vector<std::string> args;
    for (std::string arg : subject_.args) {
      const std::size_t at = arg.find("{dir}");
      if (at != std::string::npos) arg.replace(at, 5, dir_.path());
      args.push_back(arg);
    }
    return args;
  }
  RunResult run(const std::string& program, const std::vector<std::string>& args,
                bool traced = false) const {
    RunOptions options;
    options.cwd = (path() / subject_.cwd).string();
    options.input = subject_.input;
    options.env = {"TZ=UTC0", "LC_ALL=C", "LANG=C"};
    // A sanitizer build's leak check stops the world with ptrace, which a
    // traced program cannot.
    if (traced) options.env.push_back("ASAN_OPTIONS=detect_leaks=0");
    options.timeout_seconds = 30;
    return run_program(program, args, options);
  }
  RunResult run_plainly() const { return run(bin_path(subject_.name), command()); }
  RunResult run_under_strace(const std::vector<std::string>& strace_args) const {
    std::vector<std::string> args = {"-f", "-qq"};
    args.insert(args.end(), strace_args.begin(), strace_args.end());
    args.push_back("--");
    args.push_back(bin_path(subject_.name));
    for (const std::string& a : command()) args.push_back(a);
    return run(find_on_path("strace"), args, true);
  }
  std::vector<FileState> outputs() const {
    std::vector<FileState> states;
    for (const std::string& name : subject_.outputs) states.push_back(state_of(path() / name));
    return states;
  }

 private:
  const Subject& subject_;
  TempDir dir_;
};

std::string joined(const char* const* names, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i > 0 ? "," : "") + std::string(names[i]);
  return out;
}

// The file-system calls of a normal run, each occurrence in the order of its
// thread.
std::vector<Occurrence> traced_occurrences(const Subject& subject) {
  Board board(subject);
  const fs::path trace = board.path() / ".." / (board.path().filename().string() + ".trace");
  // Pipes too, which only a runtime makes (a sanitizer's checks of memory
  // write to one): calls on them are not the program's.
  const RunResult traced = board.run_under_strace(
      {"-o", trace.string(), "-e",
       "trace=pipe,pipe2," + joined(kFileSystemCalls, std::size(kFileSystemCalls))});
  EXPECT_EQ(traced.exit_code, 0) << traced.out << traced.err;
  std::ifstream in(trace);
  struct Seen {
    std::string line;
    bool own;  // a call of the program's own
  };
  std::map<std::string, std::map<std::string, int>> counts;  // thread, call: count
  std::map<std::string, std::vector<Seen>> seen;             // call: its Nth, in the first thread
  std::set<std::string> pipe_ends;
  static const std::regex call_line(R"(^(\d+) +([a-z_0-9]+)\(((\d+)?.*)$)");
  static const std::regex made_pipe(R"(^\[(\d+), (\d+)\].* = 0$)");
  // The dynamic loader's calls come before the program's own, which begin with
  // a look at its standard input.
  bool started = false;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, call_line)) continue;  // "<... resumed>", "+++ exited"
    const std::string call = m[2], args = m[3], fd = m[4];
    std::smatch ends;
    if (call == "pipe" || call == "pipe2") {
      if (std::regex_match(args, ends, made_pipe)) pipe_ends.insert({ends[1], ends[2]});
      continue;
    }
    started = started || (call == "fcntl" && args.rfind("0, F_GETFD)", 0) == 0);
    const bool on_pipe = !fd.empty() && pipe_ends.contains(fd);
    if (call == "close") pipe_ends.erase(fd);
    const int n = ++counts[m[1]][call];
    std::vector<Seen>& of_call = seen[call];
    if (static_cast<int>(of_call.size()) < n)
      of_call.push_back({call + "(" + args, started && !on_pipe});
  }
  fs::remove(trace);
  EXPECT_TRUE(started) << "no fcntl(0, F_GETFD) in the trace";
  std::vector<Occurrence> occurrences;
  for (const auto& [call, its] : seen) {
    for (std::size_t i = 0; i < its.size(); ++i) {
      if (its[i].own) occurrences.push_back({call, static_cast<int>(i + 1), its[i].line});
    }
  }
  return occurrences;
}

// A failure whose passing over could leave the sysop believing in a file that
// is not there, or a run that stopped short.
bool must_be_reported(const Occurrence& o) {
  return o.call == "fsync" || o.call == "fdatasync" || o.call == "getdents64" ||
         o.line.find("F_GETFL") != std::string::npos;
}

// The one failure line of a run, or why there is none.
std::string failure_line(const Subject& subject, const RunResult& run, std::string& problem) {
  std::vector<std::string> found;
  if (subject.module != nullptr) {
    if (!run.err.empty()) problem = "standard error holds: " + run.err;
    const std::regex stop(R"(^(.+) in module \S+ +at address [0-9A-F]{4}:[0-9A-F]{4}\r?$)");
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (std::regex_match(line, m, stop)) found.push_back(line);
    }
  } else {
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) found.push_back(line);
    if (!found.empty() && found[0].rfind(std::string(subject.name) + ": ", 0) != 0) {
      problem = "the line does not start with the program's name";
    }
  }
  if (found.size() != 1) {
    problem = std::to_string(found.size()) + " failure lines in: " + run.out + run.err;
    return "";
  }
  return found[0];
}

struct Reference {
  std::vector<FileState> old_outputs;
  std::vector<FileState> new_outputs;
  std::set<std::string> entries;  // after a normal run
  RunResult run;
};

Reference normal_run(const Subject& subject) {
  Board board(subject);
  Reference ref;
  ref.old_outputs = board.outputs();
  ref.run = board.run_plainly();
  EXPECT_EQ(ref.run.exit_code, 0) << ref.run.out << ref.run.err;
  ref.new_outputs = board.outputs();
  ref.entries = entries_below(board.path());
  for (std::size_t i = 0; i < ref.new_outputs.size(); ++i) {
    EXPECT_NE(ref.new_outputs[i], ref.old_outputs[i]) << subject.outputs[i] << " was not written";
  }
  return ref;
}

// What is wrong with the outputs: empty when each is old or new (and a pair is
// one or the other as a whole, or shows that it is not).
std::string outputs_problem(const Subject& subject, const Reference& ref,
                            const std::vector<FileState>& now, const Board& board, bool killed) {
  std::string problem;
  int old_ones = 0, new_ones = 0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i] == ref.old_outputs[i]) {
      ++old_ones;
    } else if (now[i] == ref.new_outputs[i]) {
      ++new_ones;
    } else {
      problem += subject.outputs[i] + " is neither old nor new: " + shown(now[i]) + "; ";
    }
  }
  if (subject.pair_sign != nullptr && old_ones > 0 && new_ones > 0) {
    const FileState sign = state_of(board.path() / subject.pair_sign);
    if (!killed || sign.bytes != ref.old_outputs[0].bytes) {
      problem += std::string("a mixed pair, and ") +
                 (sign.exists ? "the old first file" : subject.pair_sign) + " not beside it; ";
    }
  }
  return problem;
}

// Named in the test's parameters as the program and the fault.
void PrintTo(const Subject* subject, std::ostream* os) {
  *os << subject->name;
}
void PrintTo(const Fault* fault, std::ostream* os) {
  *os << fault->name;
}

using Case = std::tuple<const Subject*, const Fault*>;

class SyscallFaults : public ::testing::TestWithParam<Case> {};

TEST_P(SyscallFaults, EveryOutputIsOldOrNewAndEveryFailureIsOneClearLine) {
  TSC_SKIP_WITHOUT("strace");
  const Subject& subject = *std::get<0>(GetParam());
  const Fault& fault = *std::get<1>(GetParam());
  const Reference ref = normal_run(subject);
  const std::vector<Occurrence> occurrences = traced_occurrences(subject);
  ASSERT_FALSE(occurrences.empty());
  RecordProperty("occurrences", static_cast<int>(occurrences.size()));
  const std::string expected_text =
      subject.module != nullptr ? dos_error_text(fault.error) : std::strerror(fault.error);
  int runtime_hits = 0;
  for (const Occurrence& o : occurrences) {
    const std::string what = std::string(subject.name) + ", " + fault.name + " at " + o.call +
                             " #" + std::to_string(o.n) + ": " + o.line.substr(0, 100);
    Board board(subject);
    const RunResult run = board.run_under_strace(
        {"-o", "/dev/null", "-e", "trace=" + o.call, "-e",
         "inject=" + o.call + ":" + fault.injection + ":when=" + std::to_string(o.n)});
    // Under the sanitizers their runtime makes calls of its own (a write to a
    // pipe to test whether memory can be read, in a new thread), so where
    // they fall among the program's varies from run to run; a fault that
    // lands in the runtime stops it with its own CHECK line, and says
    // nothing about the program.
    if (run.err.find("SanitizerTool: CHECK failed") != std::string::npos ||
        run.err.find("Sanitizer CHECK failed") != std::string::npos) {
      ++runtime_hits;
      if (subject.mark != nullptr) board.leave_mark();
      EXPECT_EQ(board.run_plainly().exit_code, 0) << what << ", the next run";
      continue;
    }
    const std::vector<FileState> now = board.outputs();
    const std::string outputs_wrong =
        outputs_problem(subject, ref, now, board, fault.signal == SIGKILL);
    EXPECT_EQ(outputs_wrong, "") << what;
    const bool all_new = now == ref.new_outputs;
    const std::set<std::string> left = entries_below(board.path());
    bool temporary_left = false;
    for (const std::string& name : left) temporary_left = temporary_left || is_temporary(name);

    if (fault.error == EINTR) {
      EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.out << run.err;
      EXPECT_TRUE(all_new) << what;
      EXPECT_EQ(run.out, ref.run.out) << what;
      EXPECT_EQ(run.err, ref.run.err) << what;
    } else if (fault.error != 0) {
      // A failed write of the failure line itself cannot show it.
      const bool on_message_stream =
          o.call == "write" &&
          o.line.rfind(subject.module != nullptr ? "write(1," : "write(2,", 0) == 0;
      if (run.exit_code == 0) {
        EXPECT_TRUE(all_new) << what << ": a run that failed said nothing";
        EXPECT_FALSE(must_be_reported(o)) << what << ": the failure was passed over";
        EXPECT_EQ(run.err, ref.run.err) << what;
      } else {
        EXPECT_TRUE(run.exit_code == subject.failure_status ||
                    (subject.mark_left_status != 0 && run.exit_code == subject.mark_left_status))
            << what << ": exit status " << run.exit_code << "\n"
            << run.out << run.err;
        if (!on_message_stream) {
          std::string problem;
          const std::string line = failure_line(subject, run, problem);
          EXPECT_EQ(problem, "") << what;
          EXPECT_NE(line.find(expected_text), std::string::npos)
              << what << ": the line does not say \"" << expected_text << "\": " << line;
        }
      }
      EXPECT_FALSE(temporary_left) << what;
    } else {
      // A handled signal may come while the thread that got it holds it
      // until its end; the run then completes.
      if (!(fault.signal == SIGTERM && run.exit_code == 0 && all_new)) {
        EXPECT_EQ(run.exit_code, 128 + fault.signal) << what << "\n" << run.out << run.err;
      }
      if (fault.signal == SIGTERM) {
        EXPECT_FALSE(temporary_left) << what;
      }
    }

    if (subject.mark != nullptr) board.leave_mark();
    const RunResult next = board.run_plainly();
    EXPECT_EQ(next.exit_code, 0) << what << ", the next run:\n" << next.out << next.err;
    EXPECT_EQ(board.outputs(), ref.new_outputs) << what << ", the next run";
    EXPECT_EQ(entries_below(board.path()), ref.entries) << what << ", the next run";
  }
  RecordProperty("faults_in_the_sanitizer_runtime", runtime_hits);
}

INSTANTIATE_TEST_SUITE_P(Programs, SyscallFaults,
                         ::testing::Combine(::testing::Values(&kSubjects[0], &kSubjects[1],
                                                              &kSubjects[2], &kSubjects[3]),
                                            ::testing::Values(&kFaults[0], &kFaults[1], &kFaults[2],
                                                              &kFaults[3], &kFaults[4])),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = std::string(std::get<0>(info.param)->name) + "_" +
                                              std::get<1>(info.param)->name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// tsc-post's JSON file is one of the files of the list, written once the
// screen is in place: one that cannot be written costs the run that file
// alone, told as a web page's failure is, with the hint a service needs.
// Its directory stands for a file system the service may not write: every
// check of it for writing answers EROFS, as a read-only mount does.
TEST(PostJsonFile, AJsonFileThatCannotBeWrittenLeavesTheNewScreenAndSaysWhatToAllow) {
  TSC_SKIP_WITHOUT("strace");
  const Subject& post = kSubjects[3];
  Board board(post);
  const fs::path web = board.path() / "WEB";
  fs::create_directories(web);
  const std::string json = (web / "calls.jsonl").string();
  std::vector<std::string> args = {"-f",      "-qq",
                                   "-o",      "/dev/null",
                                   "-P",      web.string(),
                                   "-e",      "inject=faccessat,faccessat2:error=EROFS",
                                   "--",      bin_path("tsc-post"),
                                   "--drive", "C=" + board.path().string(),
                                   "--json",  json};
  RunOptions options;
  options.cwd = (board.path() / post.cwd).string();
  options.env = {"TZ=UTC0", "INVOCATION_ID=0123456789abcdef", "ASAN_OPTIONS=detect_leaks=0"};
  const RunResult run = run_program(find_on_path("strace"), args, options);
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(run.err, "tsc-post: write the JSON file: " + json +
                         ": Read-only file system (the service may write only the directories "
                         "of ReadWritePaths=: add " +
                         web.string() + " to ReadWritePaths= in the unit's drop-in)\n");
  const std::string screen = read_file(board.path() / "BBS/DISP/HELLO9.BBS");
  EXPECT_NE(screen, kOld);
  EXPECT_EQ(screen, read_file(board.path() / "BBS/TSC/CALLERS.BBS"));
  EXPECT_FALSE(fs::exists(json));
}

// --check makes the list in memory; when the system has none to give, the
// fix is about memory, not about a file to correct.
TEST(PostCheck, AGenerationWithoutMemoryPointsAtMemory) {
  TSC_SKIP_WITHOUT("strace");
  const Subject& post = kSubjects[3];
  Board board(post);
  RunOptions options;
  options.cwd = (board.path() / post.cwd).string();
  options.env = {"TZ=UTC0", "ASAN_OPTIONS=detect_leaks=0"};
  const RunResult run =
      run_program(find_on_path("strace"),
                  {"-f", "-qq", "-o", "/dev/null", "-e", "inject=memfd_create:error=ENOMEM", "--",
                   bin_path("tsc-post"), "--drive", "C=" + board.path().string(), "--check"},
                  options);
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  const std::size_t at = run.out.find("FAIL generation: memory: Cannot allocate memory; fix: ");
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::size_t from = run.out.find("; fix: ", at) + 7;
  const std::string fix = run.out.substr(from, run.out.find('\n', from) - from);
  EXPECT_NE(fix.find("memory"), std::string::npos) << fix;
  EXPECT_EQ(fix.find("file"), std::string::npos) << fix;
}

// A limit on the size of files (ulimit -f, a service's LimitFSIZE=) is a
// failed write, reported as one, not a signal that ends tsc-post without a
// word and leaves its temporary file: the shell leaves SIGXFSZ at its default.
TEST(PostFileSizeLimit, IsAFailedWriteWithItsLine) {
  const Subject& post = kSubjects[3];
  Board board(post);
  RunOptions options;
  options.cwd = (board.path() / post.cwd).string();
  options.env = {"TZ=UTC0"};
  const RunResult run = run_program("/bin/sh",
                                    {"-c", "ulimit -f 1; exec \"$0\" --drive \"C=$1\"",
                                     bin_path("tsc-post"), board.path().string()},
                                    options);
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find(": File too large\n"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(read_file(board.path() / "BBS/DISP/HELLO9.BBS"), kOld);
  for (const std::string& name : entries_below(board.path())) {
    EXPECT_FALSE(is_temporary(name)) << name;
  }
}

// The display file goes out in whole buffers of 64 KiB, every write but the
// last starting and ending on a block's edge.
TEST(DisplayFileWrites, AreWholeBuffersButTheLast) {
  TSC_SKIP_WITHOUT("strace");
  TempDir dir;
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    lines.push_back(generator::test::kSeparator);
    lines.push_back("10:00 CALLER NUMBER " + std::to_string(i) + " [1] - Town at 2400 bps " +
                    utc_date());
  }
  write_file(fs::path(dir.path()) / "ACTIVITY.1", generator::test::dos_text(lines));
  write_file(fs::path(dir.path()) / "BBSTSC.CFG", "OFF\r\n 0 \r\nWelcome\r\n");
  RunOptions options;
  options.cwd = dir.path();
  options.env = {"TZ=UTC0", "ASAN_OPTIONS=detect_leaks=0"};
  const std::string trace = dir.file("trace");
  const RunResult run =
      run_program(find_on_path("strace"),
                  {"-qq", "-o", trace, "-e", "trace=openat,write", bin_path("bbstsc2")}, options);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  std::ifstream in(trace);
  static const std::regex opened(R"(^openat\(\d+, "\.CALLERS\.BBS\.[0-9a-f]{8}".* = (\d+)$)");
  std::string fd;
  std::vector<long> sizes;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, opened)) fd = m[1];
    static const std::regex written(R"(^write\((\d+), .* = (\d+)$)");
    if (!fd.empty() && std::regex_match(line, m, written) && m[1] == fd) {
      sizes.push_back(std::stol(m[2]));
    }
  }
  ASSERT_GT(sizes.size(), 2u) << "the display file of 2000 rows in fewer writes than three";
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i] % 65536, 0) << i;
  long total = 0;
  for (long size : sizes) total += size;
  EXPECT_EQ(total, static_cast<long>(read_file(dir.file("CALLERS.BBS")).size()));
}

}  // namespace
}  // namespace tsc::test
