// tsc-post with the host's own engines around it: the shipped systemd units
// checked by systemd-analyze, and a board in Debian's real DOSBox whose
// post-call batch marks the end of a call, with the README's own watcher for
// hosts without systemd (its inotifywait block, run as written).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "host/setup_commands.h"
#include "post/board_layout.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait_until.h"

namespace tsc::post::test {
namespace {

using tsc::test::Background;
using tsc::test::RunOptions;
using tsc::test::RunResult;
using tsc::test::TempDir;
using tsc::test::wait_until;

std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Whether an inotifywait started in `dir` has set its watch: the kernel lists
// the watch among its descriptors' details.
bool watching(const std::string& dir) {
  for (const auto& proc : std::filesystem::directory_iterator("/proc")) {
    const std::string at = proc.path().string();
    if (file_bytes(at + "/comm") != "inotifywait\n") continue;
    std::error_code ec;
    if (std::filesystem::read_symlink(at + "/cwd", ec).string() != dir) continue;
    for (const auto& fd : std::filesystem::directory_iterator(at + "/fdinfo", ec)) {
      if (file_bytes(fd.path()).find("inotify wd:") != std::string::npos) return true;
    }
  }
  return false;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---- systemd ---------------------------------------------------------------

// A root directory for systemd-analyze --root: the system's own units (the
// targets every unit hangs from), the shipped units as a package installs
// them, tsc-post in /usr/bin beside the system's sleep, echo and sh that the
// units also run, and a board's drop-in as the README writes it.
class SystemdRoot {
 public:
  SystemdRoot() {
    namespace fs = std::filesystem;
    fs::create_directories(root.file("usr/lib/systemd"));
    fs::copy("/usr/lib/systemd/system", root.file("usr/lib/systemd/system"),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directories(root.file("usr/bin"));
    for (const char* program : {"tsc-post", "tsc-notify"}) {
      fs::copy_file(tsc::test::bin_path(program), root.file(std::string("usr/bin/") + program));
    }
    for (const char* program : {"sleep", "echo", "sh"}) {
      fs::copy_file(std::string("/bin/") + program, root.file(std::string("usr/bin/") + program));
    }
    for (const auto& unit :
         fs::directory_iterator(std::string(TSC_SOURCE_DIR) + "/contrib/systemd")) {
      fs::copy_file(unit.path(),
                    root.file("usr/lib/systemd/system/" + unit.path().filename().string()),
                    fs::copy_options::overwrite_existing);
    }
    const std::string dropin = "etc/systemd/system/" + instance + ".service.d";
    fs::create_directories(root.file(dropin));
    root.write(dropin + "/board.conf",
               "[Service]\nUser=dosbox\nGroup=dosbox\nReadWritePaths=/srv/dosbox/c/BBS/DISP\n"
               "Environment=\"TSC_POST_OPTIONS=--drive C=/srv/dosbox/c\"\n");
    // The manual page the units name, where man finds it.
    fs::create_directories(man.file("man1"));
    for (const char* page : {"tsc-post.1", "tsc-notify.1"}) {
      fs::copy_file(std::string(TSC_SOURCE_DIR) + "/man/" + page,
                    man.file(std::string("man1/") + page));
    }
  }
  RunResult analyze(const std::vector<std::string>& args) {
    RunOptions options;
    options.env = {"MANPATH=" + man.path(), "SYSTEMD_PAGER=", "SYSTEMD_COLORS=0"};
    std::vector<std::string> all = args;
    all.insert(all.begin() + 1, "--root=" + root.path());
    return tsc::test::run_program(tsc::test::find_on_path("systemd-analyze"), all, options);
  }

  // The program directory /srv/dosbox/c/BBS/TSC, as systemd-escape --path gives it.
  const std::string instance = "tsc-post@srv-dosbox-c-BBS-TSC";
  // The JSON file the bridge writes there, for tsc-notify.
  const std::string notify = "tsc-notify@srv-dosbox-c-BBS-TSC-callers.jsonl";
  TempDir root;
  TempDir man;
};

TEST(SystemdUnits, VerifyCleanAsInstalledForABoard) {
  TSC_SKIP_WITHOUT("systemd-analyze");
  if (!std::filesystem::exists("/usr/lib/systemd/system/paths.target")) {
    GTEST_SKIP() << "systemd-analyze: no system units in /usr/lib/systemd/system";
  }
  SystemdRoot sd;
  RunResult verify =
      sd.analyze({"verify", sd.instance + ".path", sd.instance + ".service", sd.instance + ".timer",
                  "tsc-post-stopped@srv-dosbox-c-BBS-TSC.service", sd.notify + ".path",
                  sd.notify + ".service"});
  EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;
  EXPECT_EQ(verify.out + verify.err, "");
}

TEST(SystemdUnits, ServiceIsConfinedAsSafe) {
  TSC_SKIP_WITHOUT("systemd-analyze");
  if (!std::filesystem::exists("/usr/lib/systemd/system/paths.target")) {
    GTEST_SKIP() << "systemd-analyze: no system units in /usr/lib/systemd/system";
  }
  SystemdRoot sd;
  // "SAFE" is an exposure below 2.0 out of 10: the service, and the unit
  // that says the watcher has stopped, which runs as a user systemd makes
  // for it.
  for (const std::string& unit :
       {sd.instance + ".service", std::string("tsc-post-stopped@srv-dosbox-c-BBS-TSC.service")}) {
    RunResult security =
        sd.analyze({"security", "--offline=yes", "--threshold=20", "--no-pager", unit});
    EXPECT_EQ(security.exit_code, 0) << unit << security.out << security.err;
    EXPECT_NE(security.out.find("SAFE"), std::string::npos) << unit << security.out;
    EXPECT_EQ(security.out.find("Service runs as root user"), std::string::npos) << security.out;
  }
}

TEST(SystemdUnits, NotifierHasTheNetworkAndLittleElse) {
  TSC_SKIP_WITHOUT("systemd-analyze");
  if (!std::filesystem::exists("/usr/lib/systemd/system/paths.target")) {
    GTEST_SKIP() << "systemd-analyze: no system units in /usr/lib/systemd/system";
  }
  SystemdRoot sd;
  // An exposure of 1.2: what is left open is the network, its work.
  RunResult security = sd.analyze(
      {"security", "--offline=yes", "--threshold=15", "--no-pager", sd.notify + ".service"});
  EXPECT_EQ(security.exit_code, 0) << security.out << security.err;
  for (const char* open :
       {"PrivateNetwork=", "IPAddressDeny=", "RestrictAddressFamilies=~AF_(INET"}) {
    EXPECT_NE(security.out.find(std::string("\xe2\x9c\x97 ") + open), std::string::npos) << open;
  }
  // The bridge's service has none of it.
  RunResult bridge =
      sd.analyze({"security", "--offline=yes", "--no-pager", sd.instance + ".service"});
  for (const char* closed :
       {"PrivateNetwork=", "IPAddressDeny=", "RestrictAddressFamilies=~AF_(INET"}) {
    EXPECT_NE(bridge.out.find(std::string("\xe2\x9c\x93 ") + closed), std::string::npos) << closed;
  }
}

// ---- DOSBox ----------------------------------------------------------------

// A board in DOSBox: drive C: is the scratch board, and the board side is
// the batch tsc-post wrote; the watcher runs tsc-post as the board's user.
class DosboxBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Found on PATH, as the board's own shell would: a machine without them
    // skips the run under a DOS emulator, saying which tool it lacks.
    TSC_SKIP_WITHOUT("dosbox");
    TSC_SKIP_WITHOUT("inotifywait");
    RunOptions in_program;
    in_program.cwd = board.program_dir();
    RunResult batch = tsc::test::run_program(
        tsc::test::bin_path("tsc-post"),
        {board.drive_option(), "--write-board-batch", "C:\\BBS\\POSTCALL.BAT"}, in_program);
    ASSERT_EQ(batch.exit_code, 0) << batch.err;
  }

  // The watcher: the README's block, as the board's user, with the board's
  // drive. The tsc-post it finds on its PATH is the build's, saying each step
  // (into `said_to` when one is given) and its exit status after each run,
  // so the test can see them.
  void start_watcher(const std::string& said_to = "") {
    const std::string program =
        geteuid() == 0 ? tsc::test::runnable_for(65534, tsc::test::bin_path("tsc-post"))
                       : tsc::test::bin_path("tsc-post");
    tools.write("tsc-post", "#!/bin/sh\n" + quoted(program) + " -v \"$@\"" +
                                (said_to.empty() ? "" : " >>" + quoted(said_to)) +
                                "\nstatus=$?\necho \"exit status $status\"\nexit $status\n");
    ASSERT_EQ(chmod(tools.file("tsc-post").c_str(), 0755), 0);
    ASSERT_EQ(chmod(tools.path().c_str(), 0755), 0);
    // Where the runs say their steps, as the board's user.
    ASSERT_EQ(chmod(out.path().c_str(), 0755), 0);
    const std::vector<std::string> user = as_board_user({});
    std::string board_user;
    for (std::size_t i = 0; i + 1 < user.size(); ++i) board_user += user[i] + " ";
    std::string block = tsc::test::recipe_step(tsc::test::readme_recipe(), "watcher");
    const std::string sudo = "sudo -u bbs ";
    ASSERT_EQ(block.rfind(sudo, 0), 0u) << block;
    block =
        "drive=" + quoted(board.drive()) + "\n" + board_user + block.substr(sudo.size()) + "wait\n";
    const char* path = std::getenv("PATH");
    watcher_.emplace_back(std::make_unique<Background>(
        std::vector<std::string>{"/usr/bin/env",
                                 "PATH=" + tools.path() + ":" + (path != nullptr ? path : ""),
                                 "/bin/sh", "-c", block},
        out.path(), out.file("out"), out.file("err")));
    // The README's inotifywait is quiet: its watch is seen in its /proc entry.
    ASSERT_TRUE(wait_until(10, [&] { return watching(board.program_dir()); }))
        << file_bytes(out.file("err"));
  }

  // DOSBox, headless, runs the board's post-call batch and quits.
  void board_ends_a_call() {
    TempDir home;
    home.write("dosbox.conf",
               "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
               "[midi]\nmpu401=none\nmididevice=none\n[autoexec]\nmount c " +
                   board.drive() + "\nc:\ncd \\BBS\ncall POSTCALL.BAT\nexit\n");
    RunOptions options;
    options.cwd = home.path();
    options.env = {"HOME=" + home.path(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    options.timeout_seconds = 30;
    const auto start = std::chrono::steady_clock::now();
    RunResult dosbox =
        tsc::test::run_program(tsc::test::find_on_path("dosbox"),
                               {"-conf", home.file("dosbox.conf"), "-noconsole"}, options);
    dosbox_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(dosbox.exit_code, 0) << dosbox.out << dosbox.err;
    RecordProperty("dosbox_seconds", std::to_string(dosbox_seconds));
  }

  std::string said() const { return file_bytes(out.file("out")); }
  std::string errors() const { return file_bytes(out.file("err")); }

  BoardLayout board;
  TempDir out;
  TempDir tools;  // the watcher's tsc-post
  double dosbox_seconds = 0;

 private:
  std::vector<std::unique_ptr<Background>> watcher_;
};

TEST_F(DosboxBoard, TheScreenHoldsWhatBbstsc2WritesAfterTheCall) {
  start_watcher();
  board_ends_a_call();
  const std::string expected = board.expected_screen();
  EXPECT_TRUE(wait_until(20, [&] { return file_bytes(board.screen()) == expected; }))
      << said() << errors();
  EXPECT_TRUE(wait_until(10, [&] { return said().find("exit status 0") != std::string::npos; }))
      << said();
  // DOSBox wrote the mark in upper case, and the run took it away.
  EXPECT_FALSE(std::filesystem::exists(board.program_dir() + "/CALLDONE.FLG"));
  std::cout << "DOSBox started, ran the batch and quit in " << dosbox_seconds << " s\n";
}

struct DosboxFailureCase {
  const char* name;
  std::function<void(const BoardLayout&)> spoil;
  std::function<std::string(const BoardLayout&)> error_line;  // on the watcher's standard error
};

void PrintTo(const DosboxFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class DosboxFailure : public DosboxBoard,
                      public ::testing::WithParamInterface<DosboxFailureCase> {};

TEST_P(DosboxFailure, TheRunFailsNamingTheFileAndTheScreenStays) {
  GetParam().spoil(board);
  start_watcher();
  board_ends_a_call();
  EXPECT_TRUE(wait_until(20, [&] { return said().find("exit status 1") != std::string::npos; }))
      << said() << errors();
  EXPECT_NE(errors().find(GetParam().error_line(board)), std::string::npos) << errors();
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosboxFailure,
    ::testing::Values(DosboxFailureCase{"configuration_missing",
                                        [](const BoardLayout& b) {
                                          std::filesystem::remove(b.program_dir() + "/BBSTSC.CFG");
                                        },
                                        [](const BoardLayout& b) {
                                          return "tsc-post: run the generator: " + b.program_dir() +
                                                 "/BBSTSC.CFG: No such file or directory\n";
                                        }},
                      // Read-only for the board's user, who runs tsc-post (uid 65534 when the
                      // suite runs as root, whom permission bits do not stop): neither the
                      // screen nor its directory may be written, so no new screen can be put
                      // in place.
                      DosboxFailureCase{"screen_read_only",
                                        [](const BoardLayout& b) {
                                          chmod(b.screen().c_str(), 0444);
                                          chmod((b.drive() + "/BBS/DISP").c_str(), 0555);
                                        },
                                        [](const BoardLayout& b) {
                                          return "tsc-post: install the screen: " + b.screen() +
                                                 ": is read-only (its owner's write bit is "
                                                 "clear); it is kept as it is\n";
                                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// A pipe the test keeps full, where the runs say their steps: a run waits at
// its first line, after it has taken the mark and before it reads the log, for
// as long as the test does not read. The test holds both ends, so nothing
// waits for a reader to open it.
class HeldPipe {
 public:
  explicit HeldPipe(const std::string& path) {
    // Written by the runs, as the board's user.
    EXPECT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
    EXPECT_EQ(chmod(path.c_str(), 0666), 0) << path;
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0) << path;
    const std::string filler(4096, '\0');
    for (ssize_t n; (n = ::write(fd_, filler.data(), filler.size())) > 0;) {
      filler_left_ += static_cast<std::size_t>(n);
    }
  }
  ~HeldPipe() { ::close(fd_); }
  HeldPipe(const HeldPipe&) = delete;
  HeldPipe& operator=(const HeldPipe&) = delete;

  // Reads what is there, which lets the runs go on; what they said so far.
  const std::string& said() {
    char buf[4096];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
      std::string_view got(buf, static_cast<std::size_t>(n));
      const std::size_t filler = std::min(filler_left_, got.size());
      filler_left_ -= filler;
      said_.append(got.substr(filler));
    }
    return said_;
  }

 private:
  int fd_ = -1;
  std::size_t filler_left_ = 0;
  std::string said_;
};

TEST_F(DosboxBoard, TwoMarksDuringARunGiveOneMoreRunAfterIt) {
  HeldPipe runs(out.file("runs said"));
  start_watcher(out.file("runs said"));
  board_ends_a_call();
  // The first run has taken the mark, and waits to say that it runs.
  ASSERT_TRUE(wait_until(
      20, [&] { return !std::filesystem::exists(board.program_dir() + "/CALLDONE.FLG"); }))
      << said() << errors();
  // Two calls end while it runs, one of them of a caller new to the log.
  board.add_call("LATE CALLER");
  board_ends_a_call();
  board_ends_a_call();
  EXPECT_TRUE(std::filesystem::exists(board.program_dir() + "/CALLDONE.FLG"));
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
  EXPECT_EQ(count_of(said(), "exit status"), 0) << said();

  ASSERT_TRUE(wait_until(20,
                         [&] {
                           runs.said();
                           return count_of(said(), "exit status 0") >= 2;
                         }))
      << said() << runs.said() << errors();
  const std::string expected = board.expected_screen();
  EXPECT_NE(expected.find("LATE CALLER"), std::string::npos);
  EXPECT_EQ(file_bytes(board.screen()), expected);
  // Each run ended before the next began.
  const std::string log = runs.said();
  std::size_t first_end = log.find("tsc-post: installed");
  std::size_t second_start = log.find("tsc-post: run in", log.find("tsc-post: run in") + 1);
  EXPECT_LT(first_end, second_start) << log;
  EXPECT_EQ(count_of(log, "tsc-post: run in"), 2) << log;
  // And no third run reads the log: the two marks were one.
  EXPECT_FALSE(wait_until(1, [&] { return count_of(runs.said(), "tsc-post: run in") > 2; }))
      << runs.said();
  EXPECT_FALSE(std::filesystem::exists(board.program_dir() + "/CALLDONE.FLG"));
}

}  // namespace
}  // namespace tsc::post::test
