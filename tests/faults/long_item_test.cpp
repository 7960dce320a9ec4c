// A message line of any length in BBSTSC.CFG: the generator keeps its first
// 255 bytes and reads past the rest in constant memory. The real program runs
// on a configuration whose message is 64 MiB long.

#include <gtest/gtest.h>

#include "board_dir.h"
#include "support/process.h"

namespace tsc::test {
namespace {

TEST(LongItems, AHugeMessageLineIsCutTo255BytesInLittleMemory) {
  TempDir normal, huge;
  set_up_board(normal);
  set_up_board(huge);
  const std::string kept = std::string(250, 'W') + "elcom";
  normal.write("BBSTSC.CFG", "OFF\r\n 0 \r\n" + kept + "\r\n");
  huge.write("BBSTSC.CFG", "OFF\r\n 0 \r\n" + kept + std::string(64 << 20, 'e') + "\r\n");
  FaultRun run;
  run.program = bin_path("bbstsc2");
  run.cwd = normal.path();
  long normal_kb = 0;
  ASSERT_EQ(run_with_streams(run, &normal_kb), 0);
  run.cwd = huge.path();
  long huge_kb = 0;
  ASSERT_EQ(run_with_streams(run, &huge_kb), 0);
  EXPECT_EQ(huge.read("CALLERS.BBS"), normal.read("CALLERS.BBS"));
  // Hardly more than the normal run, far below the item's own 64 MiB (a run
  // that kept it held several times that). Compared with the normal run, as a
  // sanitizer build has a large memory of its own.
  EXPECT_LT(huge_kb - normal_kb, 16 * 1024) << normal_kb << " KiB, then " << huge_kb << " KiB";
}

}  // namespace
}  // namespace tsc::test
