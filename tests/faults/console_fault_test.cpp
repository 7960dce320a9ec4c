// The console is only a display. A console that fails (its reader has gone, or
// it is a full device) costs none of the files: the run completes them and
// ends with its usual status. The real programs are started by fork and exec
// with standard output on a pipe whose reader is closed, or on /dev/full.

#include <gtest/gtest.h>

#include "board_dir.h"
#include "support/process.h"

namespace tsc::test {
namespace {

struct ConsoleCase {
  std::string program;
  std::vector<std::string> files;
};

TEST(ConsoleFaults, ABrokenOrFullConsoleCostsNoneOfTheFiles) {
  const ConsoleCase cases[] = {
      {"bbstsc2", {"CALLERS.BBS"}},
      {"tsc-cfg", {"BBSTSC.CFG", "POSTCALL.BAT"}},
  };
  for (const ConsoleCase& c : cases) {
    TempDir normal;
    set_up_board(normal);
    // Files of known content that a run that dies early would have emptied.
    normal.write("CALLERS.BBS", "yesterday's screen");
    normal.write("POSTCALL.BAT", "CD old\r\n");
    FaultRun run;
    run.program = bin_path(c.program);
    run.cwd = normal.path();
    run.input_file = normal.file("answers");
    ASSERT_EQ(run_with_streams(run), 0) << c.program;
    for (Stream console : {Stream::BrokenPipe, Stream::FullDevice}) {
      const char* kind = console == Stream::BrokenPipe ? "broken pipe" : "/dev/full";
      TempDir dir;
      set_up_board(dir);
      dir.write("CALLERS.BBS", "yesterday's screen");
      dir.write("POSTCALL.BAT", "CD old\r\n");
      run.cwd = dir.path();
      run.input_file = dir.file("answers");
      run.out = console;
      run.err = console;
      EXPECT_EQ(run_with_streams(run), 0) << c.program << " on " << kind;
      for (const std::string& name : c.files) {
        EXPECT_EQ(dir.read(name), normal.read(name)) << c.program << " " << name << " on " << kind;
      }
    }
  }
}

}  // namespace
}  // namespace tsc::test
