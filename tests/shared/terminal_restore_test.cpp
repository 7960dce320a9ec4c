// A signal that ends a program must give the terminal back first, and then end
// the program as the signal would have; a stop gives it back for the shell
// before it stops the program.
#include "shared/terminal_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace tsc {
namespace {

// A pseudo-terminal stands in for the reader's terminal.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

struct ChildEnd {
  int status = 0;
  std::string written;
};

// In the child of run_child: its output pipe.
int g_child_output = -1;

// Runs `body` in a child that has armed the restore for the pty; returns how the
// child ended and what it wrote to the output pipe.
template <typename Body>
ChildEnd run_child(Pty& pty, Body body) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    g_child_output = out[1];
    termios found{};
    tcgetattr(pty.slave, &found);
    arm_signal_restore(out[1], "LEAVE");
    set_signal_restore_modes(pty.slave, &found);
    termios raw = found;
    cfmakeraw(&raw);
    tcsetattr(pty.slave, TCSANOW, &raw);
    body();
    _exit(7);
  }
  close(out[1]);
  ChildEnd end;
  // A child that stops is not waited for without end.
  waitpid(pid, &end.status, WUNTRACED);
  if (WIFSTOPPED(end.status)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  char buf[64];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) end.written.append(buf, static_cast<size_t>(n));
  close(out[0]);
  return end;
}

TEST(SignalRestore, ASignalRestoresTheTerminalAndEndsTheProgramByThatSignal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);

    const ChildEnd end = run_child(pty, [sig] { raise(sig); });
    ASSERT_TRUE(WIFSIGNALED(end.status)) << "signal " << sig << " status " << end.status;
    EXPECT_EQ(WTERMSIG(end.status), sig);
    EXPECT_EQ(end.written, "LEAVE");
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "signal " << sig;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << "signal " << sig;
    EXPECT_EQ(after.c_oflag, before.c_oflag) << "signal " << sig;
  }
}

TEST(SignalRestore, AnIgnoredSignalStaysIgnored) {
  for (int sig : {SIGHUP, SIGTSTP}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    signal(sig, SIG_IGN);
    const ChildEnd end = run_child(pty, [sig] {
      arm_stop_restore();
      raise(sig);
    });
    signal(sig, SIG_DFL);
    ASSERT_TRUE(WIFEXITED(end.status)) << "signal " << sig << " status " << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), 7);
    EXPECT_EQ(end.written, "");
  }
}

std::string read_some(int fd) {
  char buf[64];
  const ssize_t n = read(fd, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Stopped: the terminal given back (at once, or after output that was being
// written whole), the child stopped by SIGTSTP. While it is stopped the shell
// sets its own modes; continued and then ended by SIGTERM before it took the
// terminal again, the child sends nothing and leaves the shell's modes alone.
TEST(SignalRestore, AStopGivesTheTerminalBackThenNothingUntilItIsTakenAgain) {
  struct Case {
    const char* name;
    void (*stop)(int out);
    std::string written;
  };
  const Case cases[] = {
      {"a stop", [](int) { raise(SIGTSTP); }, "LEAVE"},
      {"a stop during output held whole",
       [](int out) {
         const SignalsHeld held(Held::stops);
         raise(SIGTSTP);
         ssize_t n = write(out, "SCREEN", 6);
         (void)n;
       },
       "SCREENLEAVE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      // A group of its own under this one, as a shell starts a job: the
      // kernel drops a stop in an orphaned group, which the test's own group
      // is when the runner started it in a session of its own.
      setpgid(0, 0);
      close(out[0]);
      termios raw = before;
      arm_signal_restore(out[1], "LEAVE");
      set_signal_restore_modes(pty.slave, &before);
      arm_stop_restore();
      cfmakeraw(&raw);
      tcsetattr(pty.slave, TCSANOW, &raw);
      c.stop(out[1]);
      raise(SIGTERM);
      _exit(7);
    }
    close(out[1]);
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) {
      close(out[0]);
      FAIL() << "not stopped, status " << status;
    }
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    EXPECT_EQ(read_some(out[0]), c.written);
    termios stopped{};
    ASSERT_EQ(tcgetattr(pty.slave, &stopped), 0);
    EXPECT_EQ(stopped.c_lflag, before.c_lflag);
    EXPECT_EQ(stopped.c_iflag, before.c_iflag);
    termios shells = stopped;
    shells.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &shells), 0);

    kill(pid, SIGCONT);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_EQ(read_some(out[0]), "");
    close(out[0]);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, shells.c_lflag);
  }
}

// A job whose shell has gone (its group orphaned) cannot be stopped: the
// terminal is given back, the owner's SIGCONT handler is called at once to
// take it again, and the program goes on.
TEST(SignalRestore, AStopThatCannotHappenHasTheOwnerTakeTheTerminalAgain) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  const ChildEnd end = run_child(pty, [] {
    setsid();  // a session of its own: no group in it has a parent outside
    signal(SIGCONT, [](int) {
      ssize_t n = write(g_child_output, "CONT", 4);
      (void)n;
    });
    arm_stop_restore();
    raise(SIGTSTP);
    ssize_t n = write(g_child_output, "ON", 2);
    (void)n;
  });
  ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 7);
  EXPECT_EQ(end.written, "LEAVECONTON");
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST(SignalRestore, DisarmedHandlersLeaveTheSignalAsItWas) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  const ChildEnd end = run_child(pty, [] {
    disarm_signal_restore();
    raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
  EXPECT_EQ(end.written, "");
}

}  // namespace
}  // namespace tsc
