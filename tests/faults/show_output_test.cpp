// tsc-show's standard output failing: the show is not reported as done. The
// real program is started by fork and exec with standard output on /dev/full
// or closed, standard error in a file.

#include <gtest/gtest.h>

#include "board_dir.h"
#include "support/process.h"

namespace tsc::test {
namespace {

TEST(ShowOutput, AFullStandardOutputExitsOneAndNamesTheFailure) {
  TempDir dir;
  set_up_board(dir);
  dir.write("screen.bbs", "@0E@Hello@CLS@second screen\r\n");
  FaultRun run;
  run.program = bin_path("tsc-show");
  run.args = {"screen.bbs"};
  run.cwd = dir.path();
  run.out = Stream::FullDevice;
  run.error_file = dir.file("errors");
  EXPECT_EQ(run_with_streams(run), 1);
  EXPECT_EQ(dir.read("errors"), "tsc-show: standard output: No space left on device\n");
  // With an output that takes it, the same show succeeds and says nothing.
  run.out = Stream::File;
  EXPECT_EQ(run_with_streams(run), 0);
  EXPECT_EQ(dir.read("errors"), "");
}

}  // namespace
}  // namespace tsc::test
