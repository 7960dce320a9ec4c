// The screen replaced as a whole: a reader never sees a part of a file, a
// failure leaves the old screen and no temporary file, and nothing is
// written through a link.

#include "post/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "post/steps.h"
#include "support/temp_dir.h"

namespace tsc::post {
namespace {

int entries_in(const std::string& dir) {
  int count = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) {
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++count;
  }
  closedir(d);
  return count;
}

std::string read_through_new_open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return "<cannot open>";
  std::string bytes;
  char buf[8192];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

TEST(ScreenInstall, AReaderSeesOnlyWholeOldOrNewScreens) {
  tsc::test::TempDir dir;
  // Two lists of different lengths, large enough to take several writes.
  const std::string a(150 * 1024, 'a');
  const std::string b = std::string(90 * 1024, 'b') + "\r\n";
  dir.write("a.bbs", a);
  dir.write("b.bbs", b);
  dir.write("HELLO9.BBS", a);
  const std::string screen = dir.file("HELLO9.BBS");

  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, broken{0};
  std::thread reader([&] {
    while (!done) {
      std::string seen = read_through_new_open(screen);
      ++reads;
      if (seen != a && seen != b) ++broken;
    }
  });
  for (int i = 0; i < 200; ++i) {
    copy_over(dir.file(i % 2 == 0 ? "b.bbs" : "a.bbs"), screen, "install the screen",
              Durability::synced_to_disk);
  }
  done = true;
  reader.join();
  EXPECT_EQ(broken, 0) << "of " << reads << " reads";
  EXPECT_GT(reads, 200);
  EXPECT_EQ(dir.read("HELLO9.BBS"), a);
  EXPECT_EQ(entries_in(dir.path()), 3);  // no temporary file left behind
}

TEST(ScreenInstall, KeepsTheOldScreensPermissions) {
  tsc::test::TempDir dir;
  dir.write("CALLERS.BBS", "new");
  dir.write("HELLO9.BBS", "old");
  chmod(dir.file("HELLO9.BBS").c_str(), 0640);
  copy_over(dir.file("CALLERS.BBS"), dir.file("HELLO9.BBS"), "install the screen",
            Durability::synced_to_disk);
  struct stat st;
  ASSERT_EQ(stat(dir.file("HELLO9.BBS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.read("HELLO9.BBS"), "new");
}

TEST(ScreenInstall, ALinkIsNotWrittenThrough) {
  tsc::test::TempDir dir;
  dir.write("CALLERS.BBS", "new");
  dir.write("elsewhere", "the sysop's own file");
  ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), dir.file("HELLO9.BBS").c_str()), 0);
  try {
    copy_over(dir.file("CALLERS.BBS"), dir.file("HELLO9.BBS"), "install the screen",
              Durability::synced_to_disk);
    ADD_FAILURE() << "a link was replaced";
  } catch (const StepFailure& failure) {
    EXPECT_EQ(failure.path(), dir.file("HELLO9.BBS"));
    EXPECT_NE(failure.reason().find("symbolic link"), std::string::npos);
  }
  EXPECT_EQ(dir.read("elsewhere"), "the sysop's own file");
  struct stat st;
  ASSERT_EQ(lstat(dir.file("HELLO9.BBS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(entries_in(dir.path()), 3);
}

TEST(ScreenInstall, FailuresLeaveTheScreenAndNoTemporaryFile) {
  tsc::test::TempDir dir;
  dir.write("HELLO9.BBS", "old");
  dir.write("CALLERS.BBS", "new");
  struct {
    std::string source;
    std::string target;
    std::string path_named;
  } cases[] = {
      {dir.file("MISSING.BBS"), dir.file("HELLO9.BBS"), dir.file("MISSING.BBS")},
      {dir.path(), dir.file("HELLO9.BBS"), dir.path()},
      {dir.file("CALLERS.BBS"), dir.file("NO-DIR/HELLO9.BBS"), dir.file("NO-DIR")},
  };
  for (const auto& test : cases) {
    try {
      copy_over(test.source, test.target, "install the screen", Durability::synced_to_disk);
      ADD_FAILURE() << test.source << " was installed";
    } catch (const StepFailure& failure) {
      EXPECT_EQ(failure.path(), test.path_named);
    }
  }
  EXPECT_EQ(dir.read("HELLO9.BBS"), "old");
  EXPECT_EQ(entries_in(dir.path()), 2);
}

// The check a run's steps can be asked beforehand: what would stop the
// screen's replacement, said as the replacement would say it, with nothing
// changed.
TEST(ScreenInstall, TheCheckRefusesWhatTheInstallRefusesAndChangesNothing) {
  tsc::test::TempDir dir;
  dir.write("CALLERS.BBS", "new");
  dir.write("elsewhere", "the sysop's own file");
  dir.write("READONLY.BBS", "old");
  chmod(dir.file("READONLY.BBS").c_str(), 0444);
  ASSERT_EQ(symlink("elsewhere", dir.file("LINK.BBS").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("DIR.BBS").c_str(), 0755), 0);
  for (const char* name : {"READONLY.BBS", "LINK.BBS", "DIR.BBS", "NO-DIR/HELLO9.BBS"}) {
    std::string checked, installed;
    try {
      check_replaceable(dir.file(name), "install the screen");
    } catch (const StepFailure& failure) {
      checked = failure_line(failure);
    }
    try {
      copy_over(dir.file("CALLERS.BBS"), dir.file(name), "install the screen",
                Durability::synced_to_disk);
    } catch (const StepFailure& failure) {
      installed = failure_line(failure);
    }
    EXPECT_NE(checked, "") << name;
    EXPECT_EQ(checked, installed) << name;
  }
  EXPECT_EQ(dir.read("READONLY.BBS"), "old");
  EXPECT_EQ(dir.read("elsewhere"), "the sysop's own file");
  EXPECT_EQ(entries_in(dir.path()), 5);
  // And a screen that can be replaced passes it.
  check_replaceable(dir.file("HELLO9.BBS"), "install the screen");
}

TEST(LogCopy, TheBoardsOwnLogIsNotCopiedOntoItself) {
  tsc::test::TempDir dir;
  dir.write("ACTIVITY.1", "the whole day");
  ASSERT_EQ(link(dir.file("ACTIVITY.1").c_str(), dir.file("same.1").c_str()), 0);
  copy_over(dir.file("ACTIVITY.1"), dir.file("same.1"), "copy the log", Durability::rename_only);
  EXPECT_EQ(dir.read("ACTIVITY.1"), "the whole day");
  struct stat a, b;
  ASSERT_EQ(stat(dir.file("ACTIVITY.1").c_str(), &a), 0);
  ASSERT_EQ(stat(dir.file("same.1").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
}

// Only tsc-post reads the log's copy, under its lock: it is copied into the
// file that is there (no rename, which would have the file system flush the
// whole copy every run), cut to the log's length; a copy that also has a
// second name, whose other name must keep what it holds, is replaced instead.
TEST(LogCopy, IsWrittenIntoTheCopyThatIsThereUnlessThatHasASecondName) {
  tsc::test::TempDir dir;
  dir.write("board.1", "today's log");
  dir.write("ACTIVITY.1", "yesterday's much longer log");
  struct stat before, after;
  ASSERT_EQ(stat(dir.file("ACTIVITY.1").c_str(), &before), 0);
  copy_log(dir.file("board.1"), dir.file("ACTIVITY.1"), "copy the log");
  EXPECT_EQ(dir.read("ACTIVITY.1"), "today's log");
  ASSERT_EQ(stat(dir.file("ACTIVITY.1").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  ASSERT_EQ(link(dir.file("ACTIVITY.1").c_str(), dir.file("kept.1").c_str()), 0);
  dir.write("board.1", "the log an hour later");
  copy_log(dir.file("board.1"), dir.file("ACTIVITY.1"), "copy the log");
  EXPECT_EQ(dir.read("ACTIVITY.1"), "the log an hour later");
  EXPECT_EQ(dir.read("kept.1"), "today's log");
  EXPECT_EQ(entries_in(dir.path()), 3);
}

// A board on another node may write on while a run copies its log: the copy
// and what the run reads of the log end where the log ended as its copy
// began, and a longer old copy is cut there.
TEST(LogCopy, TakesTheLogAsItWasWhenItsCopyBegan) {
  tsc::test::TempDir dir;
  dir.write("board.1", "the calls so far\r\n");
  dir.write("ACTIVITY.1", "an old copy, longer than the log is now\r\n");
  std::optional<LogCopyInPlace> copy =
      begin_copy_log(dir.file("board.1"), dir.file("ACTIVITY.1"), "copy the log");
  ASSERT_TRUE(copy.has_value()) << "an old copy of one name is written in place";
  FILE* board = std::fopen(dir.file("board.1").c_str(), "ab");
  ASSERT_NE(board, nullptr);
  std::fputs("a call that ended meanwhile\r\n", board);
  std::fclose(board);

  char buf[64];
  const ReadResult whole = copy->read_log(0, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, whole.count), "the calls so far\r\n");
  const ReadResult rest = copy->read_log(4, buf, 6);
  EXPECT_EQ(std::string(buf, rest.count), "calls ");
  EXPECT_EQ(copy->read_log(18, buf, sizeof buf).count, 0u);
  copy->write();
  EXPECT_EQ(dir.read("ACTIVITY.1"), "the calls so far\r\n");

  // Copied in place of a copy that is no plain file of one name, the same.
  ASSERT_EQ(link(dir.file("ACTIVITY.1").c_str(), dir.file("kept.1").c_str()), 0);
  EXPECT_FALSE(begin_copy_log(dir.file("board.1"), dir.file("ACTIVITY.1"), "copy the log"));
  EXPECT_EQ(dir.read("ACTIVITY.1"), "the calls so far\r\na call that ended meanwhile\r\n");
  EXPECT_EQ(dir.read("kept.1"), "the calls so far\r\n");
}

TEST(LogCopy, ComesFromAnotherFileSystemAsWell) {
  // /dev/shm is a tmpfs, the scratch directories are not: the kernel cannot
  // copy between them itself on every kernel, and read and write take over.
  struct stat shm;
  if (stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode)) GTEST_SKIP() << "no /dev/shm here";
  tsc::test::TempDir dir;
  // In a directory of the test's own there: /dev/shm is everyone's.
  std::string shm_dir = "/dev/shm/tsc-log-copy-XXXXXX";
  ASSERT_NE(mkdtemp(shm_dir.data()), nullptr);
  const std::string log = shm_dir + "/ACTIVITY.1";
  const std::string bytes(3 << 20, 'x');
  FILE* f = std::fopen(log.c_str(), "wb");
  ASSERT_NE(f, nullptr) << log;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  copy_log(log, dir.file("ACTIVITY.1"), "copy the log");
  ::unlink(log.c_str());
  ::rmdir(shm_dir.c_str());
  EXPECT_EQ(dir.read("ACTIVITY.1"), bytes);
}

// A run waits for the lock a while, then gives up in one line that names the
// lock and what holds it (here this very test, which is no run).
TEST(RunLockWait, EndsAfterItsTimeNamingTheLockAndItsHolder) {
  tsc::test::TempDir dir;
  const std::string path = dir.file("TSC-POST.LCK");
  { RunLock first(path, "lock"); }
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  try {
    RunLock second(path, "lock", 2);
    ADD_FAILURE() << "the lock was taken while held";
  } catch (const StepFailure& failure) {
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 2.0);
    EXPECT_LT(waited, 4.0);
    EXPECT_EQ(failure.path(), path);
    EXPECT_EQ(failure.reason(), "is held by process " + std::to_string(getpid()) +
                                    " (post_tests), no run of tsc-post and was not let go in 2 "
                                    "seconds; the run waits no longer");
  }
  ::close(held);
  RunLock third(path, "lock", 2);
}

}  // namespace
}  // namespace tsc::post
