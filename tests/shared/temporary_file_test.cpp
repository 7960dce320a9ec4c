#include "shared/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
}  // namespace tsc
