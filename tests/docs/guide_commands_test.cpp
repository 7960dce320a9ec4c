// The commands of HACKING.md, each found by its `<!-- command: NAME -->`
// mark and run as a developer would run it from the checkout's root. They
// run in a scratch copy of the checkout: links to its files, a copy of
// tests/ where a command writes there, and a build/ whose test lists are
// copies of this build's (so a nested ctest keeps its log to itself) and
// whose programs and test executables are this build's. What cannot run
// inside the suite (the suite itself, the sanitizer, fuzzer and bench builds,
// CI) is held to what it would run: make -n, and .ci/run read against the
// guide's list of its steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "docs/developer_guide.h"
#include "support/marked_blocks.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace tsc::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TSC_SOURCE_DIR;
const fs::path kBuild = TSC_BUILD_DIR;

std::map<std::string, std::string> guide_blocks(const std::string& kind) {
  std::map<std::string, std::string> blocks;
  for (const MarkedBlock& block : marked_blocks(read_file(kSource / "HACKING.md"))) {
    if (block.kind == kind) blocks[block.name] = block.text;
  }
  return blocks;
}

std::string command(const std::string& name) {
  const std::map<std::string, std::string> blocks = guide_blocks("command");
  const auto at = blocks.find(name);
  if (at == blocks.end()) {
    ADD_FAILURE() << "HACKING.md has no command block '" << name << "'";
    return "false";
  }
  return at->second;
}

// The checkout as the commands see it, in a scratch directory.
class ScratchCheckout {
 public:
  explicit ScratchCheckout(bool own_tests = false) {
    const fs::path root = dir_.path();
    for (const auto& entry : fs::directory_iterator(kSource)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("build") || name == ".git") continue;
      if (name == "tests" && own_tests) {
        fs::copy(entry.path(), root / name, fs::copy_options::recursive);
      } else {
        fs::create_directory_symlink(entry.path(), root / name);
      }
    }
    copy_test_lists(kBuild, root / "build");
    fs::create_directory_symlink(kBuild / "bin", root / "build/bin");
    fs::create_directory_symlink(kBuild / "test-bin", root / "build/test-bin");
  }

  fs::path root() const { return dir_.path(); }

  // The block run by bash from the root, optionally with tools hidden.
  RunResult run(const std::string& commands, const std::vector<std::string>& hidden = {}) const {
    std::vector<std::string> args;
    std::string program = "/bin/bash";
    if (!hidden.empty()) {
      program = (root() / "tools/path-without").string();
      args = hidden;
      args.push_back("--");
      args.push_back("/bin/bash");
    }
    for (const char* a : {"-euo", "pipefail", "-c"}) args.push_back(a);
    args.push_back(commands);
    return run_program(program, args, {root().string(), "", {}, 300});
  }

 private:
  // CTestTestfile.cmake of the build's folder and of every folder it names,
  // as ctest follows them; the tests they list name the build's executables.
  static void copy_test_lists(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    const fs::path list = from / "CTestTestfile.cmake";
    if (!fs::exists(list)) return;
    fs::copy_file(list, to / "CTestTestfile.cmake");
    std::istringstream lines(read_file(list.string()));
    const std::string subdirs = "subdirs(\"";
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with(subdirs)) continue;
      const std::string sub = line.substr(subdirs.size(), line.rfind('"') - subdirs.size());
      copy_test_lists(from / sub, to / sub);
    }
  }

  TempDir dir_;
};

struct Outcome {
  std::string test;
  std::string status;  // "passed", "skipped" or "failed"
  std::string reason;  // the skip's message
};

// The tests of the last ctest run in a build folder, from its log.
std::vector<Outcome> last_ctest_run(const fs::path& build) {
  std::vector<Outcome> outcomes;
  std::istringstream lines(read_file((build / "Testing/Temporary/LastTest.log").string()));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(" Test: ");
    if (at != std::string::npos && line[0] >= '0' && line[0] <= '9') {
      outcomes.push_back({line.substr(at + 7), "failed", ""});
    } else if (!outcomes.empty() && line.ends_with(": Skipped")) {
      outcomes.back().status = "skipped";
      std::getline(lines, outcomes.back().reason);
    } else if (!outcomes.empty() && line.starts_with("[       OK ] ")) {
      outcomes.back().status = "passed";
    }
  }
  return outcomes;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(start)) found.push_back(line.substr(start.size()));
  }
  return found;
}

TEST(GuideCommands, EveryMarkedBlockIsOneThisTestKnows) {
  // Each name below is run or checked by a test of this file; a block the
  // guide adds must be given its check here.
  const std::vector<std::string> known = {"suite",          "one-test",     "gtest-filter",
                                          "sanitize-fuzz",  "tmux-tests",   "x-terminal-tests",
                                          "browser-tests",  "dosbox-tests", "booted-tests",
                                          "record-screens", "format-check", "bench"};
  std::vector<std::string> marked;
  for (const auto& [name, text] : guide_blocks("command")) marked.push_back(name);
  std::vector<std::string> sorted = known;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(marked, sorted);
}

TEST(GuideCommands, OneTestAndAFilterRunJustTheTestsTheyName) {
  ScratchCheckout checkout;
  RunResult r = checkout.run(command("one-test"));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::vector<Outcome> ran = last_ctest_run(checkout.root() / "build");
  EXPECT_FALSE(ran.empty()) << r.out;
  for (const Outcome& o : ran) {
    EXPECT_TRUE(o.test.starts_with("ManPages.")) << o.test;
    EXPECT_NE(o.status, "failed") << o.test;
  }

  r = checkout.run(command("gtest-filter"));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::vector<std::string> run = lines_starting(r.out, "[ RUN      ] ");
  EXPECT_EQ(run.size(), ran.size()) << r.out;
  for (const std::string& test : run) EXPECT_TRUE(test.starts_with("ManPages.")) << test;
}

struct Group {
  std::string block;
  std::string tool;
  bool all_need_it;  // every test the pattern selects skips without it
};

TEST(GuideCommands, EachGroupOfRealPartsSelectsTestsThatNeedThatPart) {
  ScratchCheckout checkout;
  for (const Group& group : std::vector<Group>{{"tmux-tests", "tmux", false},
                                               {"x-terminal-tests", "Xvfb", true},
                                               {"browser-tests", "chromium", true},
                                               {"dosbox-tests", "dosbox", true},
                                               {"booted-tests", "systemd-nspawn", true}}) {
    SCOPED_TRACE(group.block);
    const RunResult r = checkout.run(command(group.block), {group.tool});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    int skipped = 0;
    for (const Outcome& o : last_ctest_run(checkout.root() / "build")) {
      EXPECT_NE(o.status, "failed") << o.test;
      if (o.status != "skipped") {
        EXPECT_FALSE(group.all_need_it) << o.test << " ran without " << group.tool;
        continue;
      }
      ++skipped;
      EXPECT_NE(o.reason.find("needs " + group.tool), std::string::npos)
          << o.test << " skipped for another reason: " << o.reason;
    }
    EXPECT_GT(skipped, 0) << "no test of " << group.block << " needs " << group.tool;
  }
}

TEST(GuideCommands, RecordingTheScreensWritesThemAsTheTestHoldsThem) {
  ScratchCheckout checkout(true);
  const fs::path fixtures = checkout.root() / "tests/viewer/fixtures";
  const std::vector<std::string> recordings = {"session_screens.txt", "session_screens_mono.txt"};
  for (const std::string& name : recordings) ASSERT_TRUE(fs::remove(fixtures / name)) << name;
  const RunResult r = checkout.run(command("record-screens"));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const std::string& name : recordings) {
    ASSERT_TRUE(fs::exists(fixtures / name)) << name << " was not recorded";
    EXPECT_TRUE(read_file((fixtures / name).string()) ==
                read_file((kSource / "tests/viewer/fixtures" / name).string()))
        << name << " recorded afresh differs from the one the test holds the screens to";
  }
}

TEST(GuideCommands, TheFormatCheckPassesOnTheCheckout) {
  TSC_SKIP_WITHOUT("clang-format");
  TSC_SKIP_WITHOUT("git");
  if (!fs::exists(kSource / ".git")) GTEST_SKIP() << "not a git checkout: no files are tracked";
  // Read-only, so it runs in the checkout itself, where git knows the files.
  const RunResult r = run_program("/bin/bash", {"-euo", "pipefail", "-c", command("format-check")},
                                  {kSource.string(), "", {}, 120});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// A make command as make -n prints it: what it would run, nothing run.
std::string dry_run(const ScratchCheckout& checkout, const std::string& commands) {
  std::string dry;
  std::istringstream lines(commands);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("make ");
    EXPECT_NE(at, std::string::npos) << "not a make command: " << line;
    if (at != std::string::npos) line.insert(at + 5, "-n ");
    dry += line + "\n";
  }
  const RunResult r = checkout.run(dry);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  return r.out;
}

TEST(GuideCommands, WhatCannotRunInTheSuiteRunsWhatTheGuideSays) {
  ScratchCheckout checkout;
  // The suite: make test runs the same script on the same build.
  const std::string suite = command("suite");
  EXPECT_TRUE(suite.starts_with("tools/run-tests build ")) << suite;
  EXPECT_NE(dry_run(checkout, "make test").find("tools/run-tests build "), std::string::npos);
  EXPECT_EQ(checkout.run("bash -n tools/run-tests").exit_code, 0);

  const std::string checks = dry_run(checkout, command("sanitize-fuzz"));
  EXPECT_NE(checks.find("-DTSC_SANITIZE=ON"), std::string::npos) << checks;
  EXPECT_NE(checks.find("tools/run-tests build-asan"), std::string::npos) << checks;
  EXPECT_NE(checks.find("-DTSC_FUZZ=ON"), std::string::npos) << checks;
  EXPECT_NE(checks.find("tools/run_fuzzers.sh build-fuzz/fuzz 20"), std::string::npos) << checks;

  const std::string bench_command = command("bench");
  const std::string bench = dry_run(checkout, bench_command);
  EXPECT_NE(bench.find("-DTSC_BENCH=ON"), std::string::npos) << bench;
  EXPECT_NE(bench.find("bench/run.sh build"), std::string::npos) << bench;
  EXPECT_NE(bench.find("bench/viewer_bytes.sh build"), std::string::npos) << bench;
  // Every setting the guide gives the bench is one the bench reads.
  const std::string script = read_file((kSource / "bench/run.sh").string());
  int settings = 0;
  std::istringstream words(bench_command + " " + guide_section("Benchmarks"));
  for (std::string word; words >> word;) {
    const std::size_t at = word.find("TSC_BENCH_");
    if (at == std::string::npos) continue;
    std::string name = word.substr(at);
    name = name.substr(0, name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_"));
    ++settings;
    EXPECT_NE(script.find("${" + name + ":-"), std::string::npos)
        << "bench/run.sh reads no " << name;
  }
  EXPECT_GT(settings, 0);
}

// The command of each step of the guide's list: the first text in backquotes.
std::vector<std::string> ci_steps() {
  std::vector<std::string> steps;
  std::istringstream lines(guide_section("CI"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t dot = line.find(". `");
    if (dot == std::string::npos || dot > 3 || line[0] < '1' || line[0] > '9') continue;
    const std::size_t from = dot + 3;
    steps.push_back(line.substr(from, line.find('`', from) - from));
  }
  return steps;
}

TEST(GuideCi, TheStepsAreThoseOfCiRunInTheirOrder) {
  const std::string ci = read_file((kSource / ".ci/run").string());
  const std::vector<std::string> steps = ci_steps();
  ASSERT_GE(steps.size(), 5u);
  std::size_t at = 0;
  for (const std::string& step : steps) {
    const std::size_t found = ci.find(step, at);
    EXPECT_NE(found, std::string::npos) << "\"" << step << "\" is not in .ci/run after the step "
                                        << "before it";
    if (found != std::string::npos) at = found + step.size();
  }
  // Every make target and tool of the project that .ci/run runs is a step.
  std::istringstream lines(ci);
  for (std::string line; std::getline(lines, line);) {
    line =
        line.substr(line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                                     : line.find_first_not_of(' '));
    if (!line.starts_with("make ") && !line.starts_with("tools/")) continue;
    bool listed = false;
    for (const std::string& step : steps) {
      // The whole command: "make test" is not the step of "make test-sanitize".
      const std::size_t found = line.find(step);
      const std::size_t end = found + step.size();
      listed = listed || (found != std::string::npos && (end == line.size() || line[end] == ' '));
    }
    EXPECT_TRUE(listed) << ".ci/run runs \"" << line << "\", which HACKING.md does not list";
  }
  EXPECT_EQ(run_program("/bin/bash", {"-n", (kSource / ".ci/run").string()}).exit_code, 0);
}

TEST(GuideExamples, TheCMakeExamplesStandInTheBuildAsWritten) {
  const std::map<std::string, std::string> where = {
      {"add_tsc_test", "tests/install/CMakeLists.txt"},
      {"add_tsc_fuzzer", "tests/shared/CMakeLists.txt"}};
  const std::map<std::string, std::string> blocks = guide_blocks("cmake");
  EXPECT_EQ(blocks.size(), where.size());
  for (const auto& [name, file] : where) {
    const auto block = blocks.find(name);
    ASSERT_NE(block, blocks.end()) << "HACKING.md has no cmake block " << name;
    EXPECT_TRUE(block->second.starts_with(name + "("));
    EXPECT_NE(read_file((kSource / file).string()).find(block->second), std::string::npos)
        << "the example of " << name << " is not in " << file << " as written";
  }
}

}  // namespace
}  // namespace tsc::test
