// Programs started with standard streams closed: the files they open must not
// take those descriptors, or the screen would be written into them. The real
// programs are started by fork and exec with the descriptors closed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board_dir.h"
#include "shared/file_descriptor.h"
#include "support/process.h"

namespace tsc::test {
namespace {

bool is_dev_null(int fd) {
  struct stat got, null;
  return fstat(fd, &got) == 0 && stat("/dev/null", &null) == 0 && got.st_rdev == null.st_rdev &&
         S_ISCHR(got.st_mode);
}

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNullAndOpenOnesLeftAlone) {
  // {which are closed before the call}, as bits 0..2.
  for (int closed : {0b001, 0b010, 0b100, 0b011, 0b101, 0b111}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int keep = open("/dev/zero", O_RDONLY);
      for (int fd = 0; fd <= 2; ++fd) {
        if (closed & (1 << fd)) {
          close(fd);
        } else {
          dup2(keep, fd);
        }
      }
      open_closed_standard_streams();
      int wrong = 0;
      for (int fd = 0; fd <= 2; ++fd) {
        const bool want_null = (closed & (1 << fd)) != 0;
        if (is_dev_null(fd) != want_null) wrong |= 1 << fd;
        if (fd == 0 && want_null && (fcntl(0, F_GETFL) & O_ACCMODE) != O_RDONLY) wrong |= 8;
        if (fd > 0 && want_null && (fcntl(fd, F_GETFL) & O_ACCMODE) != O_WRONLY) wrong |= 16;
      }
      _exit(wrong);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "closed set " << closed;
  }
}

struct ClosedCase {
  std::string program;
  std::vector<std::string> args;
  Stream in;
  Stream out;
  std::vector<std::string> files;  // compared with a normal run, byte for byte
};

TEST(StandardStreams, EveryProgramWritesTheSameFilesWithItsStreamsClosed) {
  const ClosedCase cases[] = {
      {"bbstsc2", {}, Stream::Closed, Stream::Closed, {"CALLERS.BBS"}},
      {"tsc-cfg", {}, Stream::File, Stream::Closed, {"BBSTSC.CFG", "POSTCALL.BAT"}},
      {"tsc-show",
       {"ACTIVITY.1", "--html", "out.html"},
       Stream::Closed,
       Stream::Closed,
       {"out.html"}},
  };
  for (const ClosedCase& c : cases) {
    TempDir normal, closed;
    set_up_board(normal);
    set_up_board(closed);
    FaultRun run;
    run.program = bin_path(c.program);
    run.args = c.args;
    run.cwd = normal.path();
    run.input_file = normal.file("answers");
    ASSERT_EQ(run_with_streams(run), 0) << c.program;
    run.cwd = closed.path();
    run.input_file = closed.file("answers");
    run.in = c.in;
    run.out = c.out;
    run.err = Stream::Closed;
    EXPECT_EQ(run_with_streams(run), 0) << c.program;
    for (const std::string& name : c.files) {
      const std::string want = normal.read(name);
      EXPECT_FALSE(want.empty()) << c.program << " " << name;
      EXPECT_EQ(closed.read(name), want) << c.program << " " << name;
    }
  }
}

}  // namespace
}  // namespace tsc::test
