// The real tsc-notify on scratch files, without a server: --exec and its
// exit statuses, what the journal hears of the JSON file (a file missing, a
// new day, a shorter file, bad lines), hostile input (broken and huge lines,
// a link as the state or the JSON file), a state that cannot be written, and
// the one answer to a wrong command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "notify/calls_file.h"
#include "notify/notify_fixture.h"

namespace tsc::notify::test {
namespace {

namespace fs = std::filesystem;

class Notify : public NotifyTest {
 protected:
  // A command that keeps what it got and ends as its caller's name says:
  // RETRY fails once with 75, REFUSED with 3.
  std::string recording_command() const {
    dir_.write("command.sh",
               "#!/bin/sh\n"
               "cat >>got.jsonl\n"
               "printf '%s|%s|%s|%s\\n' \"$TSC_USER\" \"$TSC_SPEED\" \"$TSC_NEW_USER\" "
               "\"$TSC_NODE\" >>env.txt\n"
               "case \"$TSC_USER\" in\n"
               "  RETRY*) [ -e retried ] && exit 0; touch retried; exit 75 ;;\n"
               "  REFUSED*) exit 3 ;;\n"
               "esac\n");
    EXPECT_EQ(chmod(dir_.file("command.sh").c_str(), 0755), 0);
    return dir_.file("command.sh");
  }
};

TEST_F(Notify, ExecGetsTheCallOnItsInputAndFieldsInItsEnvironment) {
  const std::vector<std::string> calls = {
      with_field(call_line("08:00", "PLAIN", 2), "new_user", "true"),
      call_line("08:10", "RETRY ME"), call_line("08:20", "REFUSED ONE"),
      with_field(call_line("08:30", "AFTER"), "speed", "\"local\"")};
  bridge_writes(calls);
  const RunResult r =
      notify_once({"--exec", recording_command(), "--from-start", "--first-wait", "0.05", "-v"});
  EXPECT_EQ(r.exit_code, 1) << r.err;  // one was given up
  EXPECT_EQ(dir_.read("got.jsonl"), calls[0] + "\n" + calls[1] + "\n" + calls[1] + "\n" + calls[2] +
                                        "\n" + calls[3] + "\n");
  EXPECT_EQ(dir_.read("env.txt"),
            "PLAIN|14400|true|2\nRETRY ME|14400|false|1\nRETRY ME|14400|false|1\n"
            "REFUSED ONE|14400|false|1\nAFTER|local|false|1\n");
  const std::string exec = "tsc-notify: exec " + dir_.file("command.sh") + ": ";
  EXPECT_NE(r.err.find(exec + "08:10 RETRY ME from ANYTOWN, OK, node 1: 14400 bps, 26 min, "
                              "1 message: exit status 75; trying again in 0.05 s\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(exec + "08:20 REFUSED ONE from ANYTOWN, OK, node 1: 14400 bps, 26 min, "
                              "1 message: exit status 3; given up\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(count_of(r.out, "sent exec "), 3) << r.out;

  // A command that cannot be started, or that outlasts the time limit, is
  // tried again.
  fs::remove(state());
  const RunResult missing = notify_once({"--exec", dir_.file("no-such-command"), "--from-start",
                                         "--tries", "2", "--first-wait", "0.05"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("no-such-command: No such file or directory; trying again"),
            std::string::npos)
      << missing.err;
  fs::remove(state());
  const RunResult slow =
      notify_once({"--exec", "sleep 30", "--from-start", "--tries", "1", "--timeout", "0.2"});
  EXPECT_EQ(slow.exit_code, 1);
  EXPECT_NE(slow.err.find("did not end within 0.2 s; killed; tried 1 time,"), std::string::npos)
      << slow.err;
}

TEST_F(Notify, TheJournalHearsOfTheFileOnceForEachThingThatHappens) {
  RunningNotifier notifier(with_files({"--exec", "true", "-v"}), dir_);
  const std::string about = "tsc-notify: " + json() + ": ";
  ASSERT_TRUE(notifier.says(about + "missing; its calls are taken once it is there\n"))
      << notifier.err();
  // The file appears: its calls are all new, since there was none before.
  bridge_writes({call_line("08:00", "A"), "{broken", call_line("08:10", "B")});
  ASSERT_TRUE(tsc::test::wait_until(10, [&] { return count_of(notifier.out(), "sent") == 2; }))
      << notifier.err();
  // The same bad line in the next file is not said again; a shorter file is.
  bridge_writes({call_line("08:10", "B"), "{broken"});
  ASSERT_TRUE(notifier.says("lists 1 call, 2 before")) << notifier.err();
  bridge_writes({call_line("08:10", "B"), "{broken", call_line("08:20", "C")});
  ASSERT_TRUE(tsc::test::wait_until(10, [&] { return count_of(notifier.out(), "sent") == 3; }));
  fs::remove(json());
  ASSERT_TRUE(notifier.says("missing;", 2)) << notifier.err();
  notifier.stop();
  EXPECT_EQ(notifier.err(),
            about + "missing; its calls are taken once it is there\n" + about +
                "first run, and no file yet: every call it lists is new\n" + about +
                "line 2 is no call (not JSON at byte 2): passed over\n" + about +
                "lists 1 call, 2 before: the calls no longer listed were taken already\n" + about +
                "missing; its calls are taken once it is there\n");
}

TEST_F(Notify, HostileFilesAreRefusedOrPassedOverAndNothingIsLost) {
  // Broken lines, a line of a megabyte, and control bytes in a name.
  std::string huge = call_line("08:05", "HUGE" + std::string(1 << 20, 'X'));
  bridge_writes({"{\"time\":", call_line("08:00", "GOOD ONE"), huge, "\x01\x02\x7f",
                 call_line("08:10", "\\u0007BELL\\u001b[2J"), "{}", "[1,2]",
                 call_line("08:20", "GOOD TWO")});
  const RunResult r =
      notify_once({"--exec", "sh -c 'cat >>\"$0\"' " + dir_.file("got"), "--from-start"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(dir_.read("got"), call_line("08:00", "GOOD ONE") + "\n" +
                                  call_line("08:10", "\\u0007BELL\\u001b[2J") + "\n" +
                                  call_line("08:20", "GOOD TWO") + "\n");
  const std::string about = "tsc-notify: " + json() + ": ";
  EXPECT_EQ(r.err, about + "line 1 is no call (not JSON at byte 9): passed over\n" + about +
                       "line 3 is no call (longer than 65536 bytes): passed over\n" + about +
                       "line 4 is no call (not a JSON object at byte 1): passed over\n" + about +
                       "line 6 is no call (no time): passed over\n" + about +
                       "line 7 is no call (not a JSON object at byte 1): passed over\n" + about +
                       "first run: sending the 3 calls listed already\n");

  // A link as the state file or as the JSON file is not followed.
  const std::string elsewhere = dir_.file("elsewhere");
  dir_.write("elsewhere", "not to be touched\n");
  fs::rename(state(), dir_.file("state.real"));
  fs::create_symlink(elsewhere, state());
  RunResult linked = notify_once({"--exec", "true"});
  EXPECT_EQ(linked.exit_code, 1);
  EXPECT_EQ(linked.err,
            "tsc-notify: state " + state() + ": is a symbolic link; nothing is read through it\n");
  EXPECT_EQ(dir_.read("elsewhere"), "not to be touched\n");
  fs::remove(state());
  fs::rename(dir_.file("state.real"), state());
  fs::rename(json(), dir_.file("callers.real"));
  fs::create_symlink(dir_.file("callers.real"), json());
  linked = notify_once({"--exec", "true"});
  EXPECT_EQ(linked.exit_code, 1);
  EXPECT_EQ(linked.err, "tsc-notify: " + json() + ": is a symbolic link\n");
}

TEST_F(Notify, AStateThatCannotBeWrittenStopsTheRunBeforeAnythingIsSent) {
  bridge_writes({call_line("08:00", "A")});
  fs::create_directory(state());
  const RunResult r = notify_once({"--exec", "touch " + dir_.file("ran"), "--from-start"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("tsc-notify: state " + state() + ": "), std::string::npos) << r.err;
  EXPECT_FALSE(dir_.exists("ran"));
}

TEST_F(Notify, AStateOthersCouldChangeIsNeitherReadNorWritten) {
  // Whoever could change the state could queue calls of their making for the
  // command, or mark every call sent.
  bridge_writes({call_line("08:00", "A")});
  const std::string kept = "tsc-notify state 1\nlisted 0\n";
  const bool root = geteuid() == 0;
  const std::string why = ", who could make tsc-notify send what they like; ";
  const std::string keep_it = "keep the state where only tsc-notify's user can change it";
  struct Case {
    std::string name;
    mode_t dir_mode, state_mode;  // state_mode 0: no state yet
    uid_t dir_owner = 0, state_owner = 0;
    std::string said;  // after "state DIR/notify.state: "
    // What a run started by root says instead, at the start of its line
    // (DIR and STATE the paths): root acts only where nobody else can change
    // its files, so it refuses a directory of root's that others may write,
    // and is made the user of another user's directory, who cannot reach
    // into the test's directory here. Empty: the same line.
    std::string root_said = {};
  };
  const std::vector<Case> cases = {
      {"group", 0700, 0620, 0, 0,
       "may be written by its group or by everyone" + why + "chmod go-w "},
      {"everyone", 0700, 0602, 0, 0,
       "may be written by its group or by everyone" + why + "chmod go-w "},
      {"group-dir", 0770, 0600, 0, 0,
       "its directory DIR may be written by its group or by everyone" + why + keep_it,
       "tsc-notify: DIR: is root's, but its group "},
      {"everyone-dir-no-state", 0777, 0, 0, 0,
       "its directory DIR may be written by its group or by everyone" + why + keep_it,
       "tsc-notify: DIR: is root's, but its group "},
      // Others may make names in a sticky directory: as for any run of
      // root's, that is no place for the state either.
      {"sticky-dir", 01777, 0600, 0, 0,
       "its directory DIR may be written by its group or by everyone" + why + keep_it,
       "tsc-notify: DIR: is root's, but its group "},
      {"another-users", 0700, 0600, 0, 65534,
       "belongs to another user (uid 65534)" + why + keep_it},
      {"another-users-dir", 0700, 0600, 65534, 0,
       "its directory DIR belongs to another user (uid 65534)" + why + keep_it,
       "tsc-notify: state STATE: STATE.lock: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!root && (c.dir_owner != 0 || c.state_owner != 0)) {
      std::cout << "not as root: " << c.name << " is not tried\n";
      continue;
    }
    const std::string dir = dir_.file(c.name);
    const std::string state = dir + "/notify.state";
    ASSERT_TRUE(fs::create_directory(dir));
    if (c.state_mode != 0) {
      dir_.write(c.name + "/notify.state", kept);
      ASSERT_EQ(chmod(state.c_str(), c.state_mode), 0);
      if (c.state_owner != 0) {
        ASSERT_EQ(chown(state.c_str(), c.state_owner, -1), 0);
      }
    }
    ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
    if (c.dir_owner != 0) {
      ASSERT_EQ(chown(dir.c_str(), c.dir_owner, -1), 0);
    }
    fs::remove(dir_.file("ran"));
    tsc::test::RunOptions options;
    options.cwd = dir_.path();
    const RunResult r = tsc::test::run_program(
        tsc::test::bin_path("tsc-notify"),
        {"--json", json(), "--state", state, "--exec", "touch " + dir_.file("ran"), "--once"},
        options);
    std::string said = c.said;
    if (said.find("DIR") != std::string::npos) said.replace(said.find("DIR"), 3, dir);
    if (said.ends_with("go-w ")) said += state;
    EXPECT_EQ(r.exit_code, 1);
    if (root && !c.root_said.empty()) {
      std::string root_said = c.root_said;
      if (root_said.find("DIR") != std::string::npos)
        root_said.replace(root_said.find("DIR"), 3, dir);
      for (std::size_t at; (at = root_said.find("STATE")) != std::string::npos;) {
        root_said.replace(at, 5, state);
      }
      EXPECT_EQ(r.err.substr(0, root_said.size()), root_said);
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    } else {
      EXPECT_EQ(r.err, "tsc-notify: state " + state + ": " + said + "\n");
    }
    EXPECT_FALSE(dir_.exists("ran"));
    if (c.state_mode != 0) {
      EXPECT_EQ(dir_.read(c.name + "/notify.state"), kept);
    } else {
      EXPECT_FALSE(fs::exists(state));
    }
  }

  // Whatever the umask, the state it writes is open to nobody else's writing.
  fs::remove(state());
  const mode_t old_umask = umask(0);
  const RunResult r = notify_once({"--exec", "true"});
  umask(old_umask);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(stat(state().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(Notify, ASecondNotifierOnTheSameStateIsRefusedWhileTheFirstRuns) {
  // Both would take each new call from the file and send it: every call twice.
  bridge_writes({call_line("08:00", "A")});
  RunningNotifier first(with_files({"--exec", recording_command(), "--from-start", "-v"}), dir_);
  ASSERT_TRUE(tsc::test::wait_until(10, [&] { return count_of(first.out(), "sent") == 1; }))
      << first.err();
  const RunResult second = notify_once({"--exec", "touch " + dir_.file("ran")});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.err, "tsc-notify: state " + state() +
                            ": another tsc-notify works with it now (it holds " + state() +
                            ".lock); a state is for one notifier at a time\n");
  bridge_writes({call_line("08:00", "A"), call_line("08:10", "B")});
  ASSERT_TRUE(tsc::test::wait_until(10, [&] { return count_of(first.out(), "sent") == 2; }))
      << first.err();
  EXPECT_FALSE(dir_.exists("ran"));
  // Once the first has stopped, the state is free.
  first.stop();
  EXPECT_EQ(notify_once({"--exec", "true"}).exit_code, 0);
}

TEST_F(Notify, AFileLargerThanADaysCallsIsNotRead) {
  bridge_writes({call_line("08:00", "A")});
  // Sparse: it takes no room on the disk.
  ASSERT_EQ(truncate(json().c_str(), kLargestFile + 1), 0);
  const RunResult r = notify_once({"--exec", "touch " + dir_.file("ran"), "--from-start"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tsc-notify: " + json() +
                       ": is larger than 16 MiB, more than a day's calls ever take: not read\n");
  EXPECT_FALSE(dir_.exists("ran"));
}

TEST_F(Notify, PathsThroughDotDotAreTakenAsTheSystemFindsThem) {
  bridge_writes({call_line("08:00", "A")});
  ASSERT_TRUE(fs::create_directory(dir_.file("sub")));
  tsc::test::RunOptions options;
  options.cwd = dir_.file("sub");
  const RunResult r =
      tsc::test::run_program(tsc::test::bin_path("tsc-notify"),
                             {"--json", "../callers.jsonl", "--state", "../notify.state", "--exec",
                              "touch ../ran", "--from-start", "--once"},
                             options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "tsc-notify: " + json() + ": first run: sending the 1 call listed already\n");
  EXPECT_TRUE(dir_.exists("ran"));
  EXPECT_TRUE(dir_.exists("notify.state"));
}

TEST_F(Notify, AWrongCommandLineIsOneAnswerAndTouchesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string j = "--json", s = "--state";
  const Case cases[] = {
      {{s, "st", "--exec", "true"}, "--json FILE is needed: the JSON file the bridge writes"},
      {{j, "c", "--exec", "true"}, "--state FILE is needed: where tsc-notify keeps what it sent"},
      {{j, "c", s, "st"},
       "nothing to tell: give --webhook, --webhook-file or --exec (or set TSC_NOTIFY_WEBHOOK)"},
      {{j, "c", s, "st", "--exec", "true", "--format", "slack"},
       "--format is the webhook's, and there is no webhook"},
      {{j, "c", s, "st", "--webhook", "http://h/", "--format", "irc"},
       "--format is discord, slack, matrix or json, not 'irc'"},
      {{j, "c", s, "st", "--webhook", "http://h/", "--webhook-file", "f"},
       "--webhook and --webhook-file both name the webhook; give one"},
      {{j, "c", s, "st", "--webhook", "discord.com/api/webhooks/1/x"},
       "a webhook URL starts with https:// (or http://)"},
      {{j, "c", s, "st", "--exec", "say 'hi"}, "--exec has an open '"},
      {{j, "c", s, "st", "--exec", "true", "--timeout", "0"},
       "--timeout needs seconds from 0.01 to 86400, not '0'"},
      {{j, "c", s, "st", "--exec", "true", "--first-wait", "1e3"},
       "--first-wait needs seconds from 0.01 to 86400, not '1e3'"},
      {{j, "c", s, "st", "--exec", "true", "--tries", "0"},
       "--tries needs a whole number from 1 to 1000, not '0'"},
      {{j, "c", s, "st", "--exec", "true", "--first-wait", "9", "--longest-wait", "3"},
       "--longest-wait is shorter than --first-wait"},
      {{j, "c", s, "st", "--exec", "true", "--loud"}, "unknown option '--loud'"},
      {{j, "c", s, "st", "--exec", "true", "extra"}, "unexpected argument 'extra'"},
      {{j, "c", s}, "--state needs a value"},
  };
  for (const Case& c : cases) {
    tsc::test::RunOptions options;
    options.cwd = dir_.path();
    const RunResult r = tsc::test::run_program(tsc::test::bin_path("tsc-notify"), c.args, options);
    EXPECT_EQ(r.exit_code, 2) << c.message;
    EXPECT_EQ(r.err, "tsc-notify: " + c.message + "\nTry 'tsc-notify --help' for more.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(dir_.exists("st")) << c.message;
  }
}

}  // namespace
}  // namespace tsc::notify::test
