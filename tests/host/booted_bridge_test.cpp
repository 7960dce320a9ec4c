// tsc-post under a real systemd, set up as the README says: a Debian host
// booted in a container (systemd-nspawn, from outside; see
// booted_container.h), the project installed as `sudo make install` does,
// and the README's own setup blocks run as written by a sysop's shell (a
// user of their own with sudo, or root in a root shell). Then
// the board's side, done as the board's user: calls appended to ACTIVITY.1,
// each followed by the call mark that the board's batch leaves. Every screen
// is held against what bbstsc2, installed beside it, writes for the same log.
//
// Skips, naming the cause, where no container can be had: without
// systemd-nspawn, mmdebstrap or nsenter, not as root, when the base tree
// cannot be bootstrapped, or when systemd-nspawn cannot start one here.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "host/booted_container.h"
#include "host/debian_tree.h"
#include "host/setup_commands.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait_until.h"

namespace tsc::test {
namespace {

namespace fs = std::filesystem;

std::string shell_word(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The number after `key=` in a unit file.
int unit_setting(const std::string& unit_file, const std::string& key) {
  const std::string text = read_file(unit_file);
  const std::size_t at = text.find("\n" + key + "=");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 2);
}

class BootedHost : public testing::Test {
 protected:
  void SetUp() override {
    TSC_SKIP_WITHOUT("systemd-nspawn");
    TSC_SKIP_WITHOUT("mmdebstrap");
    TSC_SKIP_WITHOUT("nsenter");
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root: systemd-nspawn boots a container for root only";
#ifdef TSC_SANITIZED
    GTEST_SKIP() << "sanitizer build: the container runs the installed programs, which need the "
                    "sanitizer runtime the container does not have; the plain build runs this test";
#endif
    started_ = std::chrono::steady_clock::now();
    const DebianBase base = debian_base();
    if (!base.problem.empty()) GTEST_SKIP() << "no Debian tree to boot: " << base.problem;
    box_ = std::make_unique<BootedContainer>(base.archive, prefix_);
    ASSERT_EQ(box_->problem(), "");
    boot();
  }

  void TearDown() override {
    if (box_ == nullptr) return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::cout << "booted in " << box_->boot_seconds() << " s; the whole test took " << seconds
              << " s\n";
    RecordProperty("boot_seconds", std::to_string(box_->boot_seconds()));
    if (HasFailure()) {
      std::cout << "--- the sysop's shell:\n" << read_file(box_->host_path("/var/tmp/sysop.log"));
      std::cout << "--- the journal:\n" << inside("journalctl -b --no-pager | tail -n 60");
    }
    box_.reset();
  }

  void boot() {
    const Boot up = box_->boot();
    if (up == Boot::no_container) GTEST_SKIP() << "no container here: " << box_->problem();
    ASSERT_EQ(up, Boot::up) << box_->problem();
    today_ = first_line(inside("date +%m/%d/%y"));
    // The host's sysop, who may use sudo (without a password to type, as
    // nobody is there to type it).
    inside(
        "id sysop >/dev/null 2>&1 || { useradd -m -U sysop && "
        "echo 'sysop ALL=(ALL:ALL) NOPASSWD: ALL' >/etc/sudoers.d/sysop; }");
  }

  // A command's standard output inside; it must succeed.
  std::string inside(const std::string& script) {
    const RunResult r = box_->run(script);
    EXPECT_EQ(r.exit_code, 0) << script << "\n" << r.out << r.err;
    return r.out;
  }

  // A step of the README, run as the sysop does: in one bash, in order,
  // stopping at the first command that fails, with what the earlier steps
  // set (drive, unit, the current directory) still set. The sysop is a user
  // of their own with sudo, or root in a root shell.
  void sysop_runs(const std::string& step) {
    std::string commands = recipe_step(readme_recipe(), step);
    if (step == "board" && !drive_line_.empty()) {
      ASSERT_TRUE(commands.starts_with("drive=")) << commands;
      commands = drive_line_ + commands.substr(commands.find('\n') + 1);
    }
    for (const auto& [from, to] : in_place_of_) {
      const std::size_t at = commands.find(from);
      if (at == std::string::npos) continue;
      commands.replace(at, from.size(), to);
    }
    if (root_shell_) commands = for_root_shell(commands);
    const std::string script =
        "exec </dev/null >>/var/tmp/sysop.log 2>&1\n"
        "echo '## " +
        step +
        "'\n"
        "if [ -f /var/tmp/sysop.env ]; then . /var/tmp/sysop.env; fi\n"
        "set -ex\n" +
        commands +
        "set +ex\n"
        "{ declare -p drive unit doc json notify 2>/dev/null; printf 'cd %q\\n' \"$PWD\"; } "
        ">/var/tmp/sysop.env\n";
    { std::ofstream(box_->host_path("/var/tmp/sysop-step")) << script; }
    const RunResult r = box_->run(
        std::string(root_shell_ ? "" : "runuser -u sysop -- ") + "bash /var/tmp/sysop-step", 120);
    ASSERT_EQ(r.exit_code, 0) << "the README's step '" << step << "' failed:\n"
                              << read_file(box_->host_path("/var/tmp/sysop.log"));
  }

  // What the sysop's shell has in a variable now.
  std::string sysop_value(const std::string& name) {
    return inside(". /var/tmp/sysop.env && printf %s \"$" + name + "\"");
  }

  // The DOSBox board of the README, set up step by step; the board has had
  // its first call when the sysop begins.
  void set_up_board(bool with_units = true) {
    ASSERT_NO_FATAL_FAILURE(sysop_runs("board"));
    drive_ = sysop_value("drive");
    ASSERT_NO_FATAL_FAILURE(board_calls({"FIRST CALLER"}, "", 0));
    ASSERT_NO_FATAL_FAILURE(sysop_runs("answers"));
    ASSERT_NO_FATAL_FAILURE(sysop_runs("batch"));
    if (with_units) {
      ASSERT_NO_FATAL_FAILURE(sysop_runs("units"));
      unit_ = sysop_value("unit");
    }
    // The README's last step: the check of the whole setup, which must find
    // everything a run needs (its exit status ends the step), and of the
    // units when there are.
    ASSERT_NO_FATAL_FAILURE(sysop_runs("check"));
    if (with_units) {
      ASSERT_NO_FATAL_FAILURE(sysop_runs("check-units"));
    }
  }

  std::string program_dir() const {
    return drive_ + "/BBS/TSC";
  }
  std::string screen() const {
    return drive_ + "/BBS/DISP/HELLO9.BBS";
  }

  // The board's side of calls that end, as the board's user: each call
  // appended to the log, then the mark under that spelling (none for ""),
  // with a pause of `gap` seconds before the next call.
  void board_calls(const std::vector<std::string>& callers, const std::string& mark, double gap) {
    std::string script;
    for (const std::string& caller : callers) {
      ++calls_;
      const std::string at = "15:" + std::string(calls_ < 10 ? "0" : "") + std::to_string(calls_);
      script += "runuser -u bbs -- sh -c 'printf \"%s\\r\\n\" \"$@\" >>" + shell_word(drive_) +
                "/BBS/ACTIVITY.1' log " + shell_word(std::string(52, '-')) + " " +
                shell_word(at + " " + caller + " [7] - Elsewhere at 2400 bps " + today_) + " " +
                shell_word(at + " Comment to sysop") + "\n";
      if (!mark.empty()) {
        script += "runuser -u bbs -- sh -c 'echo call ended> \"$1\"' mark " +
                  shell_word(program_dir() + "/" + mark) + "\n";
      }
      if (gap > 0) script += "sleep " + std::to_string(gap) + "\n";
    }
    inside("set -e\n" + script);
  }

  // What bbstsc2 writes for the board's log as it is now, with the board's
  // configuration, run in a directory of its own.
  std::string expected_screen() {
    return inside("set -e; d=$(mktemp -d); cp " + shell_word(drive_ + "/BBS/ACTIVITY.1") + " " +
                  shell_word(program_dir() + "/BBSTSC.CFG") +
                  " \"$d\"; cd \"$d\"; bbstsc2 >/dev/null; cat CALLERS.BBS");
  }

  bool mark_left() const {
    for (const auto& entry : fs::directory_iterator(box_->host_path(program_dir()))) {
      std::string name = entry.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name == "CALLDONE.FLG") return true;
    }
    return false;
  }

  std::string state(const std::string& unit) {
    return first_line(box_->run("systemctl is-active " + shell_word(unit)).out);
  }

  std::string journal(const std::string& unit) {
    return inside("journalctl -u " + shell_word(unit) + " -o cat --no-pager");
  }

  // Waits for the board's screen to show the log as it is now, with the
  // mark gone and no run going on.
  void expect_screen_settles(const std::string& last_caller) {
    const std::string expected = expected_screen();
    EXPECT_NE(expected.find(last_caller), std::string::npos) << expected;
    EXPECT_TRUE(wait_until(60,
                           [&] {
                             return read_file(box_->host_path(screen())) == expected &&
                                    !mark_left() &&
                                    (unit_.empty() || state(unit_ + ".service") != "activating");
                           }))
        << "screen:\n"
        << read_file(box_->host_path(screen())) << "\nexpected:\n"
        << expected << "\nmark left: " << mark_left();
  }

  // The README's check of the units, as the sysop runs it, with `extra`
  // options, for the units `unit`.
  RunResult unit_check(const std::string& unit, const std::string& extra = "") {
    return box_->run("cd " + shell_word(program_dir()) +
                     " && runuser -u sysop -- sudo -u bbs tsc-post --drive C=" + drive_ +
                     " --marker --check --unit " + shell_word(unit) + " " + extra);
  }

  // The check's line of that name.
  static std::string line_named(const std::string& out, const std::string& name) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.size() > 5 && line.compare(5, name.size() + 2, name + ": ") == 0) return line;
    }
    return "";
  }

  // The command of a FAIL line's fix, carried out as the sysop types it.
  void sysop_fixes(const std::string& line) {
    const std::size_t fix = line.find("; fix: ");
    ASSERT_NE(fix, std::string::npos) << line;
    const std::size_t colon = line.find(": ", fix + 7);
    ASSERT_NE(colon, std::string::npos) << "no command in " << line;
    const std::string command = line.substr(colon + 2);
    const RunResult r = box_->run("cd " + shell_word(program_dir()) +
                                  " && runuser -u sysop -- bash -c " + shell_word(command));
    EXPECT_EQ(r.exit_code, 0) << command << "\n" << r.out << r.err;
  }

  void expect_still_watching() {
    EXPECT_EQ(state(unit_ + ".path"), "active") << journal(unit_ + ".path");
  }

  std::unique_ptr<BootedContainer> box_;
  std::string prefix_ = "/usr/local";  // where the project is installed
  bool root_shell_ = false;
  std::string drive_line_;  // in place of the board step's first line
  std::vector<std::pair<std::string, std::string>> in_place_of_;  // a text of a step, and what runs
  std::string drive_, unit_, today_;
  int calls_ = 0;
  std::chrono::steady_clock::time_point started_;
};

TEST_F(BootedHost, CallsMarkedInEitherCaseReachTheScreen) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  // Set up by the sysop's own user, through sudo.
  EXPECT_NE(
      inside("journalctl -t sudo -o cat --no-pager")
          .find("sysop : PWD=" + program_dir() + " ; USER=bbs ; COMMAND=/usr/local/bin/tsc-cfg"),
      std::string::npos);
  // The README's run by hand put the first call on the screen at once.
  EXPECT_EQ(read_file(box_->host_path(screen())), expected_screen());
  board_calls({"UPPER MARK"}, "CALLDONE.FLG", 0);
  expect_screen_settles("UPPER MARK");
  board_calls({"LOWER MARK"}, "calldone.flg", 0);
  expect_screen_settles("LOWER MARK");
  expect_still_watching();
  // Each run says in its one journal line what it did.
  const std::string runs = journal(unit_ + ".service");
  EXPECT_NE(runs.find("tsc-post: installed " + screen() + ", 2 calls listed\n"), std::string::npos)
      << runs;
  EXPECT_NE(runs.find("tsc-post: installed " + screen() + ", 3 calls listed\n"), std::string::npos)
      << runs;
}

// The timer, enabled by the README's units step, starts the service after
// midnight; started so by hand here with the last list made yesterday, the
// run without a mark makes today's list, and on the same day nothing.
TEST_F(BootedHost, TheTimerMakesTheNewDaysListAfterMidnight) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  const std::string timer = unit_ + ".timer";
  EXPECT_EQ(first_line(inside("systemctl is-enabled " + shell_word(timer))), "enabled");
  EXPECT_EQ(state(timer), "active");
  EXPECT_EQ(first_line(inside("systemctl show -p Unit --value " + shell_word(timer))),
            unit_ + ".service");
  EXPECT_NE(inside("systemctl show -p TimersCalendar --value " + shell_word(timer))
                .find("OnCalendar=*-*-* 00:00:30"),
            std::string::npos);

  inside("runuser -u bbs -- sh -c 'printf \"@CLS@Yesterday\\r\\n\" >\"$1\"' s " +
         shell_word(screen()) + " && touch -d yesterday " +
         shell_word(program_dir() + "/CALLERS.BBS"));
  inside("systemctl start " + shell_word(unit_ + ".service"));
  expect_screen_settles("FIRST CALLER");
  EXPECT_NE(journal(unit_ + ".service").find("tsc-post: no call mark, but the list is of "),
            std::string::npos);
  inside("systemctl start " + shell_word(unit_ + ".service"));
  EXPECT_NE(journal(unit_ + ".service").find("tsc-post: no call mark: nothing to do\n"),
            std::string::npos);
  expect_still_watching();
}

TEST_F(BootedHost, AFailedRunIsOneJournalLineAndTheWatcherGoesOn) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  const std::string config = program_dir() + "/BBSTSC.CFG";
  const std::string lock = program_dir() + "/TSC-POST.LCK";
  struct Failure {
    std::string spoil, repair, line;
  };
  const Failure failures[] = {
      {"mv " + config + " /root/BBSTSC.CFG", "mv /root/BBSTSC.CFG " + config,
       "tsc-post: run the generator: " + config + ": No such file or directory\n"},
      // No file where the lock goes: the run fails before it has taken the
      // mark under the lock.
      {"rm -f " + lock + " && mkdir " + lock, "rmdir " + lock,
       "tsc-post: lock: " + lock + ": is not a regular file\n"}};
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.line);
    const std::string old_screen = read_file(box_->host_path(screen()));
    inside(failure.spoil);
    board_calls({"UNLISTED CALLER"}, "CALLDONE.FLG", 0);
    EXPECT_TRUE(wait_until(30, [&] {
      return journal(unit_ + ".service").find(failure.line) != std::string::npos;
    })) << journal(unit_ + ".service");
    EXPECT_TRUE(wait_until(30, [&] { return state(unit_ + ".service") != "activating"; }));
    EXPECT_EQ(read_file(box_->host_path(screen())), old_screen);
    EXPECT_FALSE(mark_left());
    expect_still_watching();

    // Put right, the next call reaches the screen.
    inside(failure.repair);
    board_calls({"NEXT CALLER"}, "CALLDONE.FLG", 0);
    expect_screen_settles("NEXT CALLER");
    expect_still_watching();
  }
}

TEST_F(BootedHost, BurstsOfCallsEndWithTheLastCallOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  std::vector<std::string> spaced, back_to_back;
  for (int i = 1; i <= 20; ++i) {
    spaced.push_back("SPACED " + std::to_string(i));
    back_to_back.push_back("QUICK " + std::to_string(i));
  }
  board_calls(spaced, "CALLDONE.FLG", 0.2);
  expect_screen_settles("SPACED 20");
  expect_still_watching();
  board_calls(back_to_back, "CALLDONE.FLG", 0);
  expect_screen_settles("QUICK 20");
  expect_still_watching();
  const std::string runs = journal(unit_ + ".service");
  EXPECT_EQ(runs.find("start-limit"), std::string::npos) << runs;
  std::cout << "40 calls gave " << count_of(runs, "Starting ") << " runs\n";
}

// The units as systemd has them, each mistake a sysop made or could make,
// its line, and its fix where the line gives the command.
TEST_F(BootedHost, TheUnitCheckNamesEachMistakeOfTheUnitsAndItsFix) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  const std::string escaped = unit_.substr(std::string("tsc-post@").size());
  const std::string dropins = "/etc/systemd/system/" + unit_ + ".service.d";
  // A step run in a new shell, $drive unset: units of /BBS/TSC, active and
  // waiting for a mark that never comes there.
  inside(
      "mkdir -p /etc/systemd/system/tsc-post@BBS-TSC.service.d && printf '%s\\n' '[Service]' "
      "'User=bbs' 'ReadWritePaths=/BBS/DISP' "
      "'Environment=\"TSC_POST_OPTIONS=--drive C=\"' "
      ">/etc/systemd/system/tsc-post@BBS-TSC.service.d/board.conf && systemctl daemon-reload "
      "&& systemctl enable --now tsc-post@BBS-TSC.path");
  RunResult r = unit_check("tsc-post@BBS-TSC");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(line_named(r.out, "service unit"),
            "FAIL service unit: tsc-post@BBS-TSC.service: is the unit of /BBS/TSC, not of the "
            "program directory " +
                program_dir() + "; fix: the units of " + program_dir() + " are named tsc-post@" +
                escaped + "; set them up under that name, as the README's step 5 does")
      << r.out;
  EXPECT_EQ(line_named(r.out, "path unit"), "skip path unit: not checked: needs the service unit");

  // The board's drop-in with another user in it.
  inside("sed -i 's|^User=bbs|User=sysop|' " + dropins + "/board.conf && systemctl daemon-reload");
  r = unit_check(unit_);
  std::string line = line_named(r.out, "unit's user");
  EXPECT_EQ(line, "FAIL unit's user: " + program_dir() +
                      ": is bbs's, but the service runs as sysop; fix: give the service the "
                      "owner's user in a drop-in: printf '%s\\n' '[Service]' User=bbs Group=bbs | "
                      "sudo tee -a " +
                      dropins + "/user.conf >/dev/null && sudo systemctl daemon-reload")
      << r.out;
  sysop_fixes(line);
  EXPECT_EQ(unit_check(unit_).out.find("FAIL"), std::string::npos) << unit_check(unit_).out;

  // The program directory made by root: the directory is the one to give.
  inside("chown root:root " + shell_word(program_dir()));
  r = unit_check(unit_);
  line = line_named(r.out, "unit's user");
  EXPECT_EQ(line, "FAIL unit's user: " + program_dir() +
                      ": is root's, but the service runs as bbs; fix: give it to bbs, whom the "
                      "service runs as: sudo chown bbs " +
                      program_dir())
      << r.out;
  sysop_fixes(line);
  EXPECT_EQ(unit_check(unit_).exit_code, 0) << unit_check(unit_).out;

  // The screen's directory typed in the wrong case: the service cannot start.
  inside("sed -i 's|^ReadWritePaths=.*|ReadWritePaths=" + drive_ + "/bbs/disp|' " + dropins +
         "/board.conf && systemctl daemon-reload");
  r = unit_check(unit_);
  EXPECT_EQ(line_named(r.out, "unit's paths"),
            "FAIL unit's paths: " + drive_ +
                "/bbs/disp: is in the service's ReadWritePaths=, but is no directory here: the "
                "service cannot start; fix: correct the directory in the service's drop-in, or "
                "make it; then systemctl daemon-reload")
      << r.out;
  inside("sed -i 's|^ReadWritePaths=.*|ReadWritePaths=" + drive_ + "/BBS/DISP|' " + dropins +
         "/board.conf && systemctl daemon-reload");

  // A web page the service may not write, and options it is not given.
  inside("install -d -o bbs -g bbs /var/www/bbs");
  const std::string web = "--html /var/www/bbs/callers.html";
  r = unit_check(unit_, web);
  line = line_named(r.out, "unit's paths");
  EXPECT_EQ(line,
            "FAIL unit's paths: /var/www/bbs: is written by a run, but is not in the "
            "service's ReadWritePaths=; fix: let the service write it, in a drop-in: printf "
            "'%s\\n' '[Service]' ReadWritePaths=/var/www/bbs | sudo tee -a " +
                dropins + "/paths.conf >/dev/null && sudo systemctl daemon-reload")
      << r.out;
  EXPECT_EQ(line_named(r.out, "unit's options"),
            "FAIL unit's options: " + unit_ + ".service: runs tsc-post --marker --drive C=" +
                drive_ + "; this check was given --marker --drive=C=" + drive_ +
                " --html=/var/www/bbs/callers.html; fix: check with the service's options, or "
                "give the service this check's in its drop-in "
                "(Environment=\"TSC_POST_OPTIONS=...\")")
      << r.out;
  sysop_fixes(line);
  EXPECT_TRUE(line_named(unit_check(unit_, web).out, "unit's paths").starts_with("ok   "));

  // The watcher and the timer stopped.
  inside("systemctl stop " + unit_ + ".path && systemctl disable --now " + unit_ + ".timer");
  r = unit_check(unit_);
  line = line_named(r.out, "path unit");
  EXPECT_EQ(line, "FAIL path unit: " + unit_ +
                      ".path: is inactive: no call starts a run; fix: start it, and at every "
                      "boot: sudo systemctl enable --now " +
                      unit_ + ".path")
      << r.out;
  sysop_fixes(line);
  line = line_named(r.out, "timer");
  EXPECT_EQ(line, "FAIL timer: " + unit_ +
                      ".timer: is inactive: after midnight the board shows yesterday's calls "
                      "until a call ends; fix: start it, and at every boot: sudo systemctl "
                      "enable --now " +
                      unit_ + ".timer")
      << r.out;
  sysop_fixes(line);
  r = unit_check(unit_);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  board_calls({"AFTER THE CHECKS"}, "CALLDONE.FLG", 0);
  expect_screen_settles("AFTER THE CHECKS");
}

// The programs where the Debian package puts them, in /usr: the README's
// steps, written once for both, find the units in /usr/share/doc.
class BootedPackageHost : public BootedHost {
 protected:
  void SetUp() override {
    prefix_ = "/usr";
    BootedHost::SetUp();
  }
};

TEST_F(BootedPackageHost, TheReadmesSetupWorksWithThePackagesPrefix) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  EXPECT_EQ(sysop_value("doc"), "/usr/share/doc/bbs-callers-list");
  EXPECT_EQ(first_line(inside("command -v tsc-post")), "/usr/bin/tsc-post");
  board_calls({"PACKAGED CALLER"}, "CALLDONE.FLG", 0);
  expect_screen_settles("PACKAGED CALLER");
  expect_still_watching();

  // Taken away again, as the README says: no unit is left, and a call's
  // mark stays where the board left it.
  ASSERT_NO_FATAL_FAILURE(sysop_runs("uninstall"));
  EXPECT_EQ(inside("ls /etc/systemd/system | grep tsc-post || true"), "");
  EXPECT_NE(state(unit_ + ".path"), "active");
  board_calls({"NOBODY WATCHES"}, "CALLDONE.FLG", 0);
  usleep(500 * 1000);
  EXPECT_TRUE(mark_left());
}

TEST_F(BootedHost, ABurstOfFailingRunsLeavesTheWatcherWatching) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  const std::string old_screen = read_file(box_->host_path(screen()));
  // The screen's directory made root's by mistake: every run fails at the
  // screen, after it has taken the mark.
  const std::string disp = drive_ + "/BBS/DISP";
  inside("chown root:root " + shell_word(disp) + " && chmod 755 " + shell_word(disp));
  std::vector<std::string> burst;
  for (int i = 1; i <= 20; ++i) burst.push_back("FAILING " + std::to_string(i));
  board_calls(burst, "CALLDONE.FLG", 0.15);
  EXPECT_TRUE(wait_until(60, [&] {
    return !mark_left() && state(unit_ + ".service") != "activating";
  })) << journal(unit_ + ".service");
  const std::string runs = journal(unit_ + ".service");
  EXPECT_NE(runs.find("tsc-post: install the screen: "), std::string::npos) << runs;
  EXPECT_EQ(runs.find("start-limit"), std::string::npos) << runs;
  EXPECT_EQ(read_file(box_->host_path(screen())), old_screen);
  expect_still_watching();
  std::cout << "20 failing calls gave " << count_of(runs, "tsc-post: install the screen: ")
            << " failed runs\n";

  // Put right, the next call reaches the screen with no recovery needed.
  inside("chown bbs:bbs " + shell_word(disp));
  board_calls({"AFTER THE BURST"}, "CALLDONE.FLG", 0);
  expect_screen_settles("AFTER THE BURST");
  expect_still_watching();
}

TEST_F(BootedHost, ScreenDirectoryOutsideTheSandboxIsNamedInTheJournal) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  const std::string old_screen = read_file(box_->host_path(screen()));
  // The sysop's drop-in without the screen's directory.
  inside("sed -i '/^ReadWritePaths=/d' " +
         shell_word("/etc/systemd/system/" + unit_ + ".service.d/board.conf") +
         " && systemctl daemon-reload");
  board_calls({"SANDBOXED CALLER"}, "CALLDONE.FLG", 0);
  const std::string line = "tsc-post: install the screen: " + screen();
  EXPECT_TRUE(wait_until(30, [&] {
    return journal(unit_ + ".service").find(line) != std::string::npos;
  })) << journal(unit_ + ".service");
  // The journal's line names the setting to look at, and the directory.
  const std::string runs = journal(unit_ + ".service");
  EXPECT_NE(runs.find(line +
                      ": Read-only file system (the service may write only the "
                      "directories of ReadWritePaths=: add " +
                      drive_ + "/BBS/DISP to ReadWritePaths= in the unit's drop-in)\n"),
            std::string::npos)
      << runs;
  EXPECT_EQ(read_file(box_->host_path(screen())), old_screen);
  EXPECT_FALSE(mark_left());
  expect_still_watching();
}

TEST_F(BootedHost, TheServiceWritesTheWebPageTscShowWouldInItsReadWritePaths) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  ASSERT_NO_FATAL_FAILURE(sysop_runs("web"));
  const std::string page = "/var/www/bbs/callers.html";
  // The check, given the service's options, finds the web directory too.
  const RunResult check = box_->run("cd " + shell_word(program_dir()) +
                                    " && runuser -u bbs -- tsc-post --drive C=" + drive_ +
                                    " --marker --html " + page + " --refresh 300 --check");
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("ok   web page: " + page), std::string::npos) << check.out;

  board_calls({"WEB CALLER"}, "CALLDONE.FLG", 0);
  expect_screen_settles("WEB CALLER");
  // What tsc-show writes for the program directory's CALLERS.BBS.
  const std::string shown = inside("cd " + shell_word(program_dir()) +
                                   " && tsc-show --html /tmp/shown.html --refresh 300 CALLERS.BBS"
                                   " && cat /tmp/shown.html");
  EXPECT_NE(shown.find("http-equiv=\"refresh\" content=\"300\""), std::string::npos);
  EXPECT_EQ(read_file(box_->host_path(page)), shown);

  // Without the web directory in ReadWritePaths=, the page cannot be
  // written: the journal says so, and the screen is the new one all the same.
  const std::string old_page = read_file(box_->host_path(page));
  inside("sed -i '/^ReadWritePaths=/d' " +
         shell_word("/etc/systemd/system/" + unit_ + ".service.d/web.conf") +
         " && systemctl daemon-reload");
  board_calls({"SCREEN BUT NO PAGE"}, "CALLDONE.FLG", 0);
  expect_screen_settles("SCREEN BUT NO PAGE");
  const std::string line = "tsc-post: write the web page: " + page +
                           ": Read-only file system (the service may write only the "
                           "directories of ReadWritePaths=: add /var/www/bbs to "
                           "ReadWritePaths= in the unit's drop-in)\n";
  EXPECT_TRUE(wait_until(30, [&] {
    return journal(unit_ + ".service").find(line) != std::string::npos;
  })) << journal(unit_ + ".service");
  EXPECT_EQ(read_file(box_->host_path(page)), old_page);
  expect_still_watching();
}

TEST_F(BootedHost, MarkLeftWhileTheHostWasDownIsHandledAtBoot) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  const std::string uid = first_line(inside("id -u bbs"));
  box_->power_off();
  // The board's last call before the host went down, its run never made.
  const std::string log = box_->host_path(drive_ + "/BBS/ACTIVITY.1");
  const std::string call = std::string(52, '-') +
                           "\r\n23:50 LAST BEFORE DOWN [7] - Elsewhere at 2400 bps " + today_ +
                           "\r\n23:55 Comment to sysop\r\n";
  {
    std::ofstream(log, std::ios::app | std::ios::binary) << call;
    std::ofstream(box_->host_path(program_dir() + "/CALLDONE.FLG")) << "call ended\r\n";
  }
  ASSERT_EQ(chown(box_->host_path(program_dir() + "/CALLDONE.FLG").c_str(), std::stoi(uid),
                  std::stoi(uid)),
            0);
  ASSERT_NO_FATAL_FAILURE(boot());
  expect_screen_settles("LAST BEFORE DOWN");
  expect_still_watching();
}

TEST_F(BootedHost, DosemuBoardUnderHomeSetUpFromARootShell) {
  // The board is there before the sysop begins: its user, and the drive C:
  // that dosemu2 made in that user's home.
  inside("useradd -m -U bbs && runuser -u bbs -- mkdir -p /home/bbs/.dosemu/drive_c");
  root_shell_ = true;
  // The same steps, with dosemu2's drive in the first line.
  drive_line_ = recipe_step(readme_recipe(), "dosemu2-drive");
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  ASSERT_EQ(drive_, "/home/bbs/.dosemu/drive_c");
  ASSERT_NO_FATAL_FAILURE(sysop_runs("home"));
  EXPECT_EQ(read_file(box_->host_path("/var/tmp/sysop.log")).find("sudo"), std::string::npos);
  board_calls({"HOME CALLER"}, "CALLDONE.FLG", 0);
  expect_screen_settles("HOME CALLER");
  expect_still_watching();
}

TEST_F(BootedHost, SetupErrorStopsTheWatcherAfterItsTriesAndTheRecoveryStartsIt) {
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  // A screen's directory typed in the wrong case: the service cannot even
  // set up its sandbox, and the mark stays.
  const std::string dropin = "/etc/systemd/system/" + unit_ + ".service.d/board.conf";
  inside("sed -i 's|^ReadWritePaths=.*|ReadWritePaths=" + drive_ + "/bbs/disp|' " +
         shell_word(dropin) + " && systemctl daemon-reload");
  board_calls({"WAITING CALLER"}, "CALLDONE.FLG", 0);
  EXPECT_TRUE(wait_until(90, [&] { return state(unit_ + ".path") == "failed"; }))
      << journal(unit_ + ".service");
  const std::string path_log = journal(unit_ + ".path");
  EXPECT_NE(path_log.find("unit-start-limit-hit"), std::string::npos) << path_log;
  const std::string tries = journal(unit_ + ".service");
  // Each start fails twice, the run and the pause after it: count the runs.
  EXPECT_EQ(count_of(tries, "Main process exited, code=exited, status=226/NAMESPACE"),
            unit_setting(TSC_SOURCE_DIR "/contrib/systemd/tsc-post@.service", "StartLimitBurst"))
      << tries;
  // The service's journal and the stop unit's, where the README sends the
  // sysop, say what has happened and what to do.
  std::string said;
  EXPECT_TRUE(wait_until(60, [&] {
    said = journal("tsc-post*@" + unit_.substr(unit_.find('@') + 1) + ".service");
    return said.find(unit_ + ".path has stopped watching") != std::string::npos;
  })) << said;
  EXPECT_NE(said.find("systemctl reset-failed '" + unit_ + ".service' '" + unit_ + ".path'"),
            std::string::npos)
      << said;
  EXPECT_TRUE(mark_left());

  EXPECT_NE(said.find("systemctl daemon-reload && systemctl reset-failed"), std::string::npos)
      << said;

  // The drop-in put right, as the sysop edits it, and the watcher started
  // again with the README's recovery, which reloads the units first: the
  // call waiting since then reaches the screen.
  inside("sed -i 's|^ReadWritePaths=.*|ReadWritePaths=" + drive_ + "/BBS/DISP|' " +
         shell_word(dropin));
  ASSERT_NO_FATAL_FAILURE(sysop_runs("recovery"));
  expect_screen_settles("WAITING CALLER");
  expect_still_watching();
}

TEST_F(BootedHost, ACallThroughTheBridgeReachesTheChatThroughTheNotifier) {
  // The chat's server: the test's own (tests/support/http_server), a thread
  // of this test listening on the container's 127.0.0.1, in place of
  // Discord's in the README's steps.
  TestHttpServer chat(false, box_->network_namespace());
  in_place_of_ = {
      {"https://discord.com/api/webhooks/ID/TOKEN", chat.url("/api/webhooks/ID/TOKEN")}};
  ASSERT_NO_FATAL_FAILURE(set_up_board());
  for (const char* step : {"notify-json", "notify-webhook", "notify-units"}) {
    ASSERT_NO_FATAL_FAILURE(sysop_runs(step));
  }
  const std::string notify = sysop_value("notify");
  // The first run takes the call the README's run by hand listed as sent.
  EXPECT_TRUE(wait_until(30, [&] {
    return journal(notify + ".service").find("first run: 1 call listed already") !=
           std::string::npos;
  })) << journal(notify + ".service");

  board_calls({"NOTIFIED CALLER"}, "CALLDONE.FLG", 0);
  expect_screen_settles("NOTIFIED CALLER");
  ASSERT_TRUE(chat.wait_for_requests(1, 30)) << journal(notify + ".service");
  const HttpRequest posted = chat.requests()[0];
  EXPECT_EQ(posted.method, "POST");
  EXPECT_EQ(posted.target, "/api/webhooks/ID/TOKEN");
  EXPECT_EQ(posted.body.rfind("{\"content\":\"15:02 **NOTIFIED CALLER** from ELSEWHERE, node 1: "
                              "2400 bps, ",
                              0),
            0u)
      << posted.body;

  // The chat goes down: the bridge goes on all the same, and the call is
  // sent when the chat is back.
  chat.stop();
  board_calls({"WHILE THE CHAT IS DOWN"}, "CALLDONE.FLG", 0);
  expect_screen_settles("WHILE THE CHAT IS DOWN");
  EXPECT_TRUE(wait_until(30, [&] {
    return journal(notify + ".service").find("Couldn't connect to server; trying again") !=
           std::string::npos;
  })) << journal(notify + ".service");
  chat.start();
  ASSERT_TRUE(chat.wait_for_requests(2, 60)) << journal(notify + ".service");
  EXPECT_NE(chat.requests()[1].body.find("**WHILE THE CHAT IS DOWN**"), std::string::npos);
  usleep(500 * 1000);
  EXPECT_EQ(chat.requests().size(), 2u);

  // The bridge's service still has no network; the notifier has one, as a
  // user of its own, and the token is in neither journal.
  EXPECT_EQ(inside("systemctl show -p PrivateNetwork -p RestrictAddressFamilies " +
                   shell_word(unit_ + ".service")),
            "PrivateNetwork=yes\nRestrictAddressFamilies=AF_UNIX\n");
  EXPECT_EQ(
      inside("systemctl show -p PrivateNetwork -p DynamicUser " + shell_word(notify + ".service")),
      "DynamicUser=yes\nPrivateNetwork=no\n");
  for (const std::string& u : {unit_ + ".service", notify + ".service"}) {
    EXPECT_EQ(journal(u).find("/api/webhooks"), std::string::npos) << journal(u);
  }
  expect_still_watching();
}

TEST_F(BootedHost, WatcherWithoutSystemdSeesAMarkWrittenOverAnOldOne) {
  ASSERT_NO_FATAL_FAILURE(set_up_board(false));
  // A mark left from before the watcher ran, which the board's next call
  // writes again: the file is not created anew.
  board_calls({"BEFORE THE WATCHER"}, "CALLDONE.FLG", 0);
  ASSERT_NO_FATAL_FAILURE(sysop_runs("watcher"));
  EXPECT_TRUE(wait_until(
      10, [&] { return box_->run("grep -qx inotifywait /proc/[0-9]*/comm").exit_code == 0; }));
  // inotifywait watches from the moment it runs; give it that moment.
  usleep(300 * 1000);
  board_calls({"OVER THE OLD MARK"}, "CALLDONE.FLG", 0);
  expect_screen_settles("OVER THE OLD MARK");
  board_calls({"NEW MARK"}, "calldone.flg", 0);
  expect_screen_settles("NEW MARK");
}

}  // namespace
}  // namespace tsc::test
