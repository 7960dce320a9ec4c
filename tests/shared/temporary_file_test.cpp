#include "shared/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tsc {
namespace {

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TemporaryFileTest, PutInPlaceItIsTheTargetAndNothingElseStays) {
  test::TempDir dir;
  dir.write("SCREEN.BBS", "old");
  TemporaryName name;
  int err = -1;
  FileDescriptor fd = create_beside(AT_FDCWD, dir.file("SCREEN.BBS"), name, err);
  ASSERT_TRUE(fd.is_open());
  EXPECT_EQ(err, 0);
  // Beside the target, hidden, and named after it.
  EXPECT_EQ(name.path().rfind(dir.file(".SCREEN.BBS."), 0), 0u) << name.path();
  EXPECT_EQ(fd.write_all("new"), 0);
  EXPECT_EQ(dir.read("SCREEN.BBS"), "old");
  EXPECT_EQ(name.rename_over(dir.file("SCREEN.BBS")), 0);
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(dir.read("SCREEN.BBS"), "new");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"SCREEN.BBS"});
}

TEST(TemporaryFileTest, NotPutInPlaceItIsRemovedAndTheTargetStays) {
  test::TempDir dir;
  dir.write("SCREEN.BBS", "old");
  {
    TemporaryName name;
    int err = -1;
    FileDescriptor fd = create_beside(AT_FDCWD, dir.file("SCREEN.BBS"), name, err);
    ASSERT_TRUE(fd.is_open());
    EXPECT_EQ(entries(dir.path()).size(), 2u);
    // A rename that fails (the target is a directory elsewhere) keeps the file
    // until the name goes.
    EXPECT_NE(name.rename_over(dir.path()), 0);
    EXPECT_FALSE(name.empty());
  }
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"SCREEN.BBS"});
  EXPECT_EQ(dir.read("SCREEN.BBS"), "old");
}

TEST(TemporaryFileTest, ADirectoryThatTakesNoFileGivesTheErrno) {
  test::TempDir dir;
  TemporaryName name;
  int err = 0;
  FileDescriptor fd = create_beside(AT_FDCWD, dir.file("missing/SCREEN.BBS"), name, err);
  EXPECT_FALSE(fd.is_open());
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(err, ENOENT);
}

// What systemd sends on a stop or a timeout, Ctrl-C, a closed window: the
// temporary file goes with the program, and the program still ends by the
// signal. The file is made in a forked child, which the signal then ends.
TEST(TemporaryFileTest, ASignalThatEndsTheProgramRemovesTheFileFirst) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    test::TempDir dir;
    dir.write("SCREEN.BBS", "old");
    const pid_t pid = fork();
    if (pid == 0) {
      TemporaryName name;
      int err = 0;
      FileDescriptor fd = create_beside(AT_FDCWD, dir.file("SCREEN.BBS"), name, err);
      if (!fd.is_open() || fd.write_all(std::string(100000, 'n')) != 0) _exit(3);
      raise(sig);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << ", status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"SCREEN.BBS"}) << "signal " << sig;
    EXPECT_EQ(dir.read("SCREEN.BBS"), "old");
  }
}

// What a maker killed outright left goes with the next replacement of the
// same target; a live maker's file, another user's and one of another
// name stay.
TEST(TemporaryFileTest, TheNextReplacementRemovesOnlyStaleFilesOfItsOwnNaming) {
  test::TempDir dir;
  dir.write("SCREEN.BBS", "old");
  const std::vector<std::string> stale = {".SCREEN.BBS.0123abcd", ".SCREEN.BBS.ffffffff"};
  const std::vector<std::string> kept = {
      ".SCREEN.BBS.0123ABCD",   // upper-case digits: not of this naming
      ".SCREEN.BBS.0123abc",    // seven digits
      ".SCREEN.BBS.swp",        // an editor's
      ".HELLO9.BBS.0123abcd",   // another target's
      ".SCREEN.BBS.live0000",   // not hexadecimal
      ".SCREEN.BBS.11111111",   // held locked by a live maker, below
      ".SCREEN.BBS.22222222",   // a link
      ".SCREEN.BBS.33333333"};  // a directory
  for (const std::string& name : stale) dir.write(name, "left by a killed run");
  for (std::size_t i = 0; i < kept.size() - 2; ++i) dir.write(kept[i], "kept");
  ASSERT_EQ(symlink("SCREEN.BBS", dir.file(".SCREEN.BBS.22222222").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file(".SCREEN.BBS.33333333").c_str(), 0755), 0);
  const int live = ::open(dir.file(".SCREEN.BBS.11111111").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  if (geteuid() == 0) {
    // Another user's file of the naming: not this user's to remove.
    dir.write(".SCREEN.BBS.44444444", "another user's");
    ASSERT_EQ(chown(dir.file(".SCREEN.BBS.44444444").c_str(), 65534, 65534), 0);
  }

  TemporaryName name;
  int err = 0;
  FileDescriptor fd = create_beside(AT_FDCWD, dir.file("SCREEN.BBS"), name, err);
  ASSERT_TRUE(fd.is_open());
  ::close(live);
  for (const std::string& gone : stale) EXPECT_FALSE(dir.exists(gone)) << gone;
  for (const std::string& here : kept) {
    struct stat st;
    EXPECT_EQ(lstat(dir.file(here).c_str(), &st), 0) << here;
  }
  if (geteuid() == 0) {
    EXPECT_TRUE(dir.exists(".SCREEN.BBS.44444444"));
  }
  // And the new file is one a sweep meanwhile leaves alone: its maker lives.
  TemporaryName other;
  FileDescriptor other_fd = create_beside(AT_FDCWD, dir.file("SCREEN.BBS"), other, err);
  ASSERT_TRUE(other_fd.is_open());
  EXPECT_TRUE(dir.exists(name.path().substr(dir.path().size() + 1)));
}

}  // namespace
}  // namespace tsc
