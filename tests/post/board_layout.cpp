/*
 * Sets up a board's drive for the tests of tsc-post, runs the program on it and works out the
 * screen it should produce. The constructor writes a log and an old screen, then has tsc-cfg make
 * the configuration. The expected screen is not written by hand: bbstsc2 makes it from the same
 * log and configuration in a separate directory. Run as root, the tests hand the files to another
 * user and start tsc-post as that user; otherwise everything runs as the test's own user.
 */
#include "post/board_layout.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "generator/generator_test_support.h"
#include "generator/program.h"
#include "support/process.h"

namespace tsc::post::test {
namespace {

// The setpriv arguments in as_board_user spell this number out again, so the two must change
// together.
constexpr uid_t kBoardUser = 65534;

std::string today() {
  return generator::run_date_text(generator::local_system_date());
}

// The board's files belong to the board's user, as on a real host.
void give_to_board_user(const std::string& path) {
  // Only root may give files away; any other user already owns what the test wrote.
  if (geteuid() != 0) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    // lchown changes a symbolic link itself, not the file it points to, which may lie outside the
    // tree.
    EXPECT_EQ(lchown(entry.path().c_str(), kBoardUser, kBoardUser), 0) << entry.path();
  }
  // The iterator yields what is below the path but not the path itself.
  EXPECT_EQ(chown(path.c_str(), kBoardUser, kBoardUser), 0) << path;
}

}  // namespace

std::string file_bytes(const std::string& path) {
  return tsc::test::read_file(path);
}

void write_bytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // A failure here returns from this function only; the caller goes on.
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // A file that root creates after the constructor's hand-over would otherwise stay root's.
  if (geteuid() == 0) {
    EXPECT_EQ(chown(path.c_str(), kBoardUser, kBoardUser), 0) << path;
  }
}

BoardLayout::BoardLayout() {
  // Other users (the board's, below) must get to the drive.
  chmod(drive().c_str(), 0755);
  std::filesystem::create_directories(program_dir());
  std::filesystem::create_directories(drive() + "/BBS/DISP");
  write_bytes(log(), todays_log());
  write_bytes(screen(), kOldScreen);
  tsc::test::RunOptions in_program;
  in_program.cwd = program_dir();
  in_program.input = "2\nCallers of today\nC:\\BBS\nC:\\BBS\\TSC\nC:\\BBS\\DISP\\HELLO9.BBS\n";
  tsc::test::RunResult cfg = tsc::test::run_program(tsc::test::bin_path("tsc-cfg"), {}, in_program);
  EXPECT_EQ(cfg.exit_code, 0) << cfg.out << cfg.err;
  // Comes last, since tsc-cfg runs as the test's user and, under root, what it creates is root's.
  give_to_board_user(drive());
}

std::string todays_log() {
  return generator::test::dos_text(generator::test::example_log_lines(today()));
}

std::string with_call(const std::string& log_bytes, const std::string& name) {
  return log_bytes +
         generator::test::dos_text({generator::test::kSeparator,
                                    "15:10 " + name + " [7] - Elsewhere at 2400 bps " + today(),
                                    "15:20 Comment to sysop"});
}

// Rewrites the whole log with the call at its end, so calls added one after another stay in order.
void BoardLayout::add_call(const std::string& name) const {
  write_bytes(log(), with_call(file_bytes(log()), name));
}

std::string BoardLayout::expected_screen() const {
  return expected_screen_for(file_bytes(log()));
}

// Runs apart from the board's drive, so working out the expected screen leaves the board's own
// screen untouched.
std::string BoardLayout::expected_screen_for(const std::string& log_bytes) const {
  // The test's own files, in a directory of the test's own.
  tsc::test::TempDir alone;
  alone.write("ACTIVITY.1", log_bytes);
  alone.write("BBSTSC.CFG", file_bytes(program_dir() + "/BBSTSC.CFG"));
  tsc::test::RunOptions in_dir;
  in_dir.cwd = alone.path();
  tsc::test::RunResult run = tsc::test::run_program(tsc::test::bin_path("bbstsc2"), {}, in_dir);
  EXPECT_EQ(run.exit_code, 0) << run.out;
  return alone.read("CALLERS.BBS");
}

std::vector<std::string> as_board_user(const std::vector<std::string>& args) {
  std::vector<std::string> command;
  if (geteuid() == 0) {
    // Changing the user alone would leave root's group and supplementary groups in force.
    command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  command.push_back(geteuid() == 0
                        ? tsc::test::runnable_for(kBoardUser, tsc::test::bin_path("tsc-post"))
                        : tsc::test::bin_path("tsc-post"));
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

tsc::test::RunResult run_post(const BoardLayout& board, const std::vector<std::string>& args,
                              const std::string& cwd, const std::vector<std::string>& env) {
  std::vector<std::string> command = as_board_user(args);
  tsc::test::RunOptions options;
  options.env = env;
  options.cwd = cwd.empty() ? board.program_dir() : cwd;
  options.timeout_seconds = 30;
  // The first element is the program to start: setpriv under root, with tsc-post among its
  // arguments, or else tsc-post itself.
  std::vector<std::string> rest(command.begin() + 1, command.end());
  return tsc::test::run_program(command[0], rest, options);
}

tsc::test::RunResult run_post_as_root(const BoardLayout& board,
                                      const std::vector<std::string>& args,
                                      const std::string& cwd) {
  tsc::test::RunOptions options;
  options.cwd = cwd.empty() ? board.program_dir() : cwd;
  options.timeout_seconds = 30;
  // Starts tsc-post without setpriv, so it has the test's own user, which is root only when the
  // test is.
  return tsc::test::run_program(tsc::test::bin_path("tsc-post"), args, options);
}

std::string board_user_name() {
  const passwd* user = getpwuid(geteuid() == 0 ? kBoardUser : geteuid());
  return user != nullptr ? user->pw_name : "uid " + std::to_string(geteuid());
}

}  // namespace tsc::post::test
