// bbstsc2 on a log large enough to be listed in pieces by several threads:
// the display file and the JSON file are those of its one-thread pass
// (TSC_THREADS=1), byte for byte, with the listing options that keep the
// pieces and with those that take the one-thread pass. The log is the
// sample tool's large made-up one, of today's date.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "generator_test_support.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace tsc::generator {
namespace {

using tsc::test::bin_path;
using tsc::test::run_program;
using tsc::test::RunOptions;
using tsc::test::RunResult;
using tsc::test::TempDir;

struct Outputs {
  std::string callers;
  std::string json;
  std::string status;
};

Outputs run_with_threads(const TempDir& dir, const std::string& threads,
                         const std::vector<std::string>& args) {
  RunOptions options;
  options.cwd = dir.path();
  options.env = {"TSC_THREADS=" + threads};
  const RunResult result = run_program(bin_path("bbstsc2"), args, options);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  Outputs outputs{dir.read("CALLERS.BBS"), "", ""};
  for (const std::string& arg : args) {
    if (arg == "--json") outputs.json = dir.read("calls.jsonl");
    // The status object but the time of its run.
    if (arg == "--status") {
      outputs.status =
          std::regex_replace(dir.read("status.json"), std::regex("\"run\":\"[^\"]*\""), "");
    }
  }
  return outputs;
}

TEST(PieceProgram, ListsALargeLogAsItsOneThreadPassDoes) {
  TempDir dir;
  dir.write("BBSTSC.CFG", test::kConfig);
  // 12 MiB with most calls of today: three threads' worth.
  const RunResult made = run_program(bin_path("tsc-sample-log"),
                                     {"--percent", "60", "large", dir.file("ACTIVITY.1"), "12"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::vector<std::vector<std::string>> option_sets = {
      {},
      {"--json", "calls.jsonl", "--status", "status.json"},
      {"--hide", "joe*", "--all-speeds", "--speed-label", "TELNT", "--json", "calls.jsonl"},
      {"--log", "ACTIVITY.1", "--node-mark", "--json", "calls.jsonl"},
      {"--last", "7", "--json", "calls.jsonl", "--status", "status.json"},
      // In one pass:
      {"--last", "1001", "--json", "calls.jsonl"},
      {"--collapse", "30", "--json", "calls.jsonl", "--status", "status.json"},
  };
  for (const std::vector<std::string>& args : option_sets) {
    std::string shown;
    for (const std::string& arg : args) shown += " " + arg;
    const Outputs one = run_with_threads(dir, "1", args);
    const Outputs four = run_with_threads(dir, "4", args);
    // Rows enough: seven at least, the frame being 932 bytes.
    EXPECT_GT(one.callers.size(), 932u + 7 * 100) << shown;
    EXPECT_TRUE(one.callers == four.callers) << "CALLERS.BBS parts with" << shown;
    EXPECT_TRUE(one.json == four.json) << "the JSON file parts with" << shown;
    EXPECT_EQ(one.status, four.status) << shown;
  }
}

TEST(PieceProgram, ALargeLogIsListedByThreadsAndTscThreadsOneHasNone) {
  TSC_SKIP_WITHOUT("strace");
  TempDir dir;
  dir.write("BBSTSC.CFG", test::kConfig);
  const RunResult made = run_program(bin_path("tsc-sample-log"),
                                     {"--percent", "60", "large", dir.file("ACTIVITY.1"), "12"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The threads a run starts, as strace sees them begun (the sanitizers'
  // leak check cannot run under ptrace).
  auto threads_started = [&](const std::string& threads) {
    RunOptions options;
    options.cwd = dir.path();
    options.env = {"TSC_THREADS=" + threads, "ASAN_OPTIONS=detect_leaks=0"};
    const RunResult traced = run_program(
        tsc::test::find_on_path("strace"),
        {"-f", "-qq", "-e", "trace=clone,clone3", "-o", dir.file("trace"), bin_path("bbstsc2")},
        options);
    EXPECT_EQ(traced.exit_code, 0) << traced.err;
    const std::string trace = dir.read("trace");
    int clones = 0;
    for (std::size_t at = trace.find("clone"); at != std::string::npos;
         at = trace.find("clone", at + 1)) {
      ++clones;
    }
    return clones;
  };
  EXPECT_EQ(threads_started("1"), 0);
  EXPECT_EQ(threads_started("4"), 3);  // 12 MiB: a thread for every 4 MiB
}

}  // namespace
}  // namespace tsc::generator
