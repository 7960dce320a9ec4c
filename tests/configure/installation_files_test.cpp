#include "configure/installation_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsc::configure {
namespace {

TEST(PostCallBatch, PathsAreUsedExactlyAsTyped) {
  using Lines = std::vector<std::string>;
  // A trailing backslash is kept, doubling the one before activity.1; case stays.
  EXPECT_EQ(postcall_lines({"D:\\BBS\\", "d:\\bbs\\tsc", "D:\\Disp\\Hello9.bbs"}),
            (Lines{"CD d:\\bbs\\tsc", "copy D:\\BBS\\\\activity.1 d:\\bbs\\tsc", "BBSTSC2.EXE",
                   "copy CALLERS.BBS D:\\Disp\\Hello9.bbs", "CD D:\\BBS\\", " "}));
  // Long paths give equally long lines, never shortened or split.
  std::string dir(255, 'P');
  Lines lines = postcall_lines({dir, dir, dir});
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "copy " + dir + "\\activity.1 " + dir);
  EXPECT_EQ(lines[3].size(), 17u + 255u);
}

}  // namespace
}  // namespace tsc::configure
