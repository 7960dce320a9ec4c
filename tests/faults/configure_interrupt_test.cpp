// tsc-cfg replaces a working installation only when all five answers are in.
// Broken off at any question (the answers end, or Ctrl-C), or failing at the
// end (a full disk), or refused at the start (a read-only old configuration),
// it leaves both old files exactly as they were and no temporary file beside
// them. The real program is started by the tests' launcher, its answers on a
// pipe.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <string>

#include "board_dir.h"
#include "support/process.h"

namespace tsc::test {
namespace {

const std::string kOldConfig = "OFF\r\n 0 \r\nthe old message\r\n";
const std::string kOldBatch = "CD C:\\OLD\r\nBBSTSC2.EXE\r\n";
const std::string kFiveAnswers[] = {"2\n", "New message\n", "D:\\BBS\n", "D:\\TSC\n",
                                    "D:\\HELLO9.BBS\n"};

void write_old_files(const TempDir& dir) {
  dir.write("BBSTSC.CFG", kOldConfig);
  dir.write("POSTCALL.BAT", kOldBatch);
}

std::set<std::string> entries(const TempDir& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.path().c_str());
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(d);
  return names;
}

void expect_old_files(const TempDir& dir, const std::string& what) {
  EXPECT_EQ(dir.read("BBSTSC.CFG"), kOldConfig) << what;
  EXPECT_EQ(dir.read("POSTCALL.BAT"), kOldBatch) << what;
  EXPECT_EQ(entries(dir), (std::set<std::string>{"BBSTSC.CFG", "POSTCALL.BAT"})) << what;
}

std::size_t prompts_in(const std::string& out) {
  std::size_t n = 0;
  for (std::size_t at = out.find("? "); at != std::string::npos; at = out.find("? ", at + 2)) ++n;
  return n;
}

struct Stopped {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
};

// Gives the first `given` answers, waits until the next question stands on
// the screen, then either ends the answers or sends SIGINT.
Stopped break_off(const TempDir& dir, std::size_t given, bool interrupt) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
  Launch cfg;
  cfg.program = bin_path("tsc-cfg");
  cfg.cwd = dir.path();
  cfg.streams[0] = in[0];
  cfg.streams[1] = out[1];
  cfg.streams[2] = out[1];
  const pid_t pid = launch(cfg);
  close(in[0]);
  close(out[1]);
  std::string answers;
  for (std::size_t i = 0; i < given; ++i) answers += kFiveAnswers[i];
  if (write(in[1], answers.data(), answers.size()) != static_cast<ssize_t>(answers.size())) {
    return {};
  }
  Stopped result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (prompts_in(result.out) < given + 1 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  if (interrupt) kill(pid, SIGINT);
  close(in[1]);
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  result.status = wait_for_exit(pid);
  return result;
}

std::string all_answers() {
  std::string s;
  for (const std::string& a : kFiveAnswers) s += a;
  return s;
}

TEST(ConfigureInterrupted, AtEachQuestionBothOldFilesStayAsTheyWere) {
  for (bool interrupt : {false, true}) {
    for (std::size_t given = 0; given < 5; ++given) {
      const std::string what = std::string(interrupt ? "SIGINT" : "end of input") + " after " +
                               std::to_string(given) + " answers";
      TempDir dir;
      write_old_files(dir);
      Stopped r = break_off(dir, given, interrupt);
      EXPECT_EQ(prompts_in(r.out), given + 1) << what << "\n" << r.out;
      if (interrupt) {
        EXPECT_EQ(r.status, 128 + SIGINT) << what;
      } else {
        EXPECT_EQ(r.status, 255) << what;
        EXPECT_NE(r.out.find("Input past end of file in module TSC-CFG"), std::string::npos)
            << what;
      }
      expect_old_files(dir, what);
    }
  }
  // With all five the files are replaced: the table above did stop short.
  TempDir dir;
  write_old_files(dir);
  RunOptions options;
  options.cwd = dir.path();
  options.input = all_answers();
  RunResult r = run_program(bin_path("tsc-cfg"), {}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.read("BBSTSC.CFG"), "OFF\r\n 0 \r\nNew message\r\n");
  EXPECT_EQ(dir.read("POSTCALL.BAT").substr(0, 10), "CD D:\\TSC\r");
  EXPECT_EQ(entries(dir), (std::set<std::string>{"BBSTSC.CFG", "POSTCALL.BAT"}));
}

// Runs tsc-cfg on all five answers; returns its exit status and the output.
int run_all(const TempDir& dir, FaultRun run) {
  dir.write("answers", all_answers());
  run.program = bin_path("tsc-cfg");
  run.cwd = dir.path();
  run.input_file = dir.file("answers");
  return run_with_streams(run);
}

TEST(ConfigureInterrupted, AFullDiskAtTheEndLeavesBothOldFilesAsTheyWere) {
  // Each new file is larger than the limit, so the first write that reaches
  // the disk fails as on a full one.
  for (long limit : {0L, 8L, 40L}) {
    TempDir dir;
    write_old_files(dir);
    FaultRun run;
    run.file_size_limit = limit;
    EXPECT_EQ(run_all(dir, run), 255) << "limit " << limit;
    ::unlink(dir.file("answers").c_str());
    expect_old_files(dir, "file size limit " + std::to_string(limit));
  }
}

TEST(ConfigureInterrupted, AReadOnlyOldFileStopsBeforeAnythingChanges) {
  // Also as root, who could write it anyway: the board's rule is the owner's
  // write bit.
  for (const std::string name : {"BBSTSC.CFG", "POSTCALL.BAT"}) {
    TempDir dir;
    write_old_files(dir);
    ASSERT_EQ(chmod(dir.file(name).c_str(), 0444), 0);
    RunOptions options;
    options.cwd = dir.path();
    options.input = all_answers();
    RunResult r = run_program(bin_path("tsc-cfg"), {}, options);
    EXPECT_EQ(r.exit_code, 255) << name;
    EXPECT_NE(r.out.find("Path/File access error in module TSC-CFG"), std::string::npos)
        << name << "\n"
        << r.out;
    EXPECT_EQ(r.out.find("Select (1-2)"), std::string::npos) << name;
    expect_old_files(dir, name + " read-only");
    struct stat st;
    ASSERT_EQ(stat(dir.file(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << name;
  }
}

TEST(ConfigureInterrupted, ADirectoryThatTakesNoNewFileStopsBeforeAnythingChanges) {
  TempDir dir;
  write_old_files(dir);
  ASSERT_EQ(chmod(dir.file("BBSTSC.CFG").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.file("POSTCALL.BAT").c_str(), 0666), 0);
  dir.write("answers", all_answers());
  ASSERT_EQ(chmod(dir.file("answers").c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  FaultRun run;
  run.program = bin_path("tsc-cfg");
  run.cwd = dir.path();
  run.input_file = dir.file("answers");
  run.as_nobody = true;
  if (getuid() != 0 && access(dir.path().c_str(), W_OK) == 0) {
    GTEST_SKIP() << "the directory stays writable for this user";
  }
  const int status = run_with_streams(run);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  if (status == 126 || status == 127) {
    GTEST_SKIP() << "user nobody cannot reach the scratch directory or the program";
  }
  EXPECT_EQ(status, 255);
  ::unlink(dir.file("answers").c_str());
  expect_old_files(dir, "directory without write permission");
}

}  // namespace
}  // namespace tsc::test

namespace tsc::test {
namespace {

TEST(ConfigureInterrupted, AnOldFileReachedByALinkIsReplacedWhereItLiesAndTheLinkStays) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("board").c_str(), 0755), 0);
  dir.write("board/POSTCALL.BAT", kOldBatch);
  ASSERT_EQ(chmod(dir.file("board/POSTCALL.BAT").c_str(), 0640), 0);
  ASSERT_EQ(symlink("board/POSTCALL.BAT", dir.file("POSTCALL.BAT").c_str()), 0);
  RunOptions options;
  options.cwd = dir.path();
  options.input = all_answers();
  RunResult r = run_program(bin_path("tsc-cfg"), {}, options);
  EXPECT_EQ(r.exit_code, 0);
  struct stat st;
  ASSERT_EQ(lstat(dir.file("POSTCALL.BAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.read("board/POSTCALL.BAT").substr(0, 10), "CD D:\\TSC\r");
  ASSERT_EQ(stat(dir.file("board/POSTCALL.BAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace tsc::test
