// DOS paths of the board turned into Linux paths through the drive map, with
// every component found without regard to case, as DOS finds it.

#include "post/drive_map.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace tsc::post {
namespace {

class DriveLookup : public ::testing::Test {
 protected:
  DriveLookup() {
    std::filesystem::create_directories(drive.file("bbs/Disp"));
    std::filesystem::create_directories(drive.file("BBS/TSC"));
    drive.write("bbs/Disp/hello9.bbs", "x");
    drive.write("bbs/Disp/HELLO8.BBS", "x");
    drive.write("bbs/Disp/Hello8.bbs", "x");
    EXPECT_EQ(add_drive(map, "c=" + drive.path()), "");
  }
  std::string mapped(const std::string& dos) {
    MappedPath m = map_dos_path(map, dos);
    EXPECT_TRUE(m.ok) << dos << ": " << m.problem;
    return m.path;
  }
  tsc::test::TempDir drive;
  DriveMap map;
};

TEST_F(DriveLookup, EveryComponentIsFoundWhateverItsCase) {
  const std::string c = drive.path();
  struct {
    const char* dos;
    std::string linux_path;
  } cases[] = {
      // "BBS" and "bbs" both exist: the exact spelling wins.
      {"C:\\BBS\\TSC", c + "/BBS/TSC"},
      {"C:\\bbs\\DISP\\HELLO9.BBS", c + "/bbs/Disp/hello9.bbs"},
      {"c:\\Bbs\\disp\\hello9.bbs", c + "/BBS/disp/hello9.bbs"},
      {"C:\\bbs\\DISP\\Hello8.bbs", c + "/bbs/Disp/Hello8.bbs"},
      // No exact spelling: the first in byte order.
      {"C:\\bbs\\disp\\hello8.BBS", c + "/bbs/Disp/HELLO8.BBS"},
      // A file not there yet keeps its name as written, and so does the rest.
      {"C:\\bbs\\DISP\\HELLO7.BBS", c + "/bbs/Disp/HELLO7.BBS"},
      {"C:\\NEW\\DISP\\HELLO9.BBS", c + "/NEW/DISP/HELLO9.BBS"},
      // A trailing backslash, doubled ones, "." and "..", and "/" as DOS takes them.
      {"C:\\bbs\\", c + "/bbs"},
      {"C:\\bbs\\\\disp\\hello9.bbs", c + "/bbs/Disp/hello9.bbs"},
      {"C:\\bbs\\.\\TSC\\..\\disp\\hello9.bbs", c + "/bbs/Disp/hello9.bbs"},
      {"C:\\..\\..\\bbs", c + "/bbs"},
      {"C:/bbs/disp/HELLO9.BBS", c + "/bbs/Disp/hello9.bbs"},
      {"C:\\", c},
      // One drive mapped: a path without a letter is on it.
      {"\\bbs\\disp\\hello9.bbs", c + "/bbs/Disp/hello9.bbs"},
  };
  for (const auto& test : cases) EXPECT_EQ(mapped(test.dos), test.linux_path) << test.dos;
}

TEST_F(DriveLookup, PathsWithoutAPlaceOnTheHostAreRefused) {
  ASSERT_EQ(add_drive(map, "D=/srv/other/"), "");
  struct {
    const char* dos;
    const char* problem;
  } cases[] = {
      {"E:\\BBS", "drive E: has no --drive setting"},
      {"\\BBS", "not exactly one --drive"},
      {"C:BBS", "not a full DOS path"},
      {"BBS\\DISP", "not a full DOS path"},
      {"", "not a full DOS path"},
  };
  for (const auto& test : cases) {
    MappedPath m = map_dos_path(map, test.dos);
    EXPECT_FALSE(m.ok) << test.dos;
    EXPECT_NE(m.problem.find(test.problem), std::string::npos) << test.dos << ": " << m.problem;
  }
  EXPECT_EQ(mapped("d:\\x"), "/srv/other/x");
}

TEST(DriveSetting, BadSettingsAreRefused) {
  DriveMap map;
  EXPECT_EQ(add_drive(map, "C=/srv/dosbox/c"), "");
  EXPECT_NE(add_drive(map, "c=/elsewhere"), "");  // given twice
  EXPECT_NE(add_drive(map, "D=relative/dir"), "");
  EXPECT_NE(add_drive(map, "D"), "");
  EXPECT_NE(add_drive(map, "D:=/x"), "");
  EXPECT_NE(add_drive(map, "1=/x"), "");
  EXPECT_EQ(map.roots['C' - 'A'], "/srv/dosbox/c");
}

TEST(PathKinds, DosLinuxAndNeither) {
  EXPECT_EQ(path_kind("/srv/bbs"), PathKind::linux_path);
  EXPECT_EQ(path_kind("C:\\BBS"), PathKind::dos_path);
  EXPECT_EQ(path_kind("\\BBS"), PathKind::dos_path);
  EXPECT_EQ(path_kind("C:BBS"), PathKind::other);
  EXPECT_EQ(path_kind("disp/hello9.bbs"), PathKind::other);
}

}  // namespace
}  // namespace tsc::post
