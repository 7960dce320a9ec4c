// The generator's listing options given to tsc-post: the real program on a
// scratch board, as the board's own user, against what bbstsc2 writes with
// the same options for the same logs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "generator/generator_test_support.h"
#include "generator/program.h"
#include "post/board_layout.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::post::test {
namespace {

using tsc::test::RunResult;

// Checks tsc-post by comparison: a test runs it on a scratch board, then runs bbstsc2 alone in an
// empty directory on the same log bytes, configuration and options, and expects the same screen
// byte for byte. Written carries that reference result. Since two equal outputs could both lack
// the option's effect, the tests also look for known callers in the reference or compare it with a
// plain listing. The last test needs no reference: it expects a refused command line to leave the
// old screen.
struct Written {
  std::string screen;
  // Empty unless the caller asked bbstsc2_writes for JSON.
  std::string json;
};

// What bbstsc2 writes with `args` for these logs (name, bytes) and the
// board's configuration, in a directory of its own.
Written bbstsc2_writes(const BoardLayout& board,
                       const std::vector<std::pair<std::string, std::string>>& logs,
                       std::vector<std::string> args, bool json = false) {
  // A fresh directory for each call, so neither the board's files nor an earlier reference can
  // reach the result; it is gone on return, which is why the outputs are returned as strings.
  tsc::test::TempDir alone;
  for (const auto& [name, bytes] : logs) alone.write(name, bytes);
  alone.write("BBSTSC.CFG", file_bytes(board.program_dir() + "/BBSTSC.CFG"));
  // A relative name is enough, as the program is started in the directory it is read back from.
  // The arguments are a copy, so the caller's list stays usable for tsc-post.
  if (json) args.insert(args.end(), {"--json", "calls.jsonl"});
  tsc::test::RunOptions in_dir;
  in_dir.cwd = alone.path();
  RunResult run = tsc::test::run_program(tsc::test::bin_path("bbstsc2"), args, in_dir);
  // EXPECT rather than ASSERT: a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  return {alone.read("CALLERS.BBS"), json ? alone.read("calls.jsonl") : ""};
}

std::string today() {
  return generator::run_date_text(generator::local_system_date());
}

TEST(PostListing, LastHideAndJsonArePassedToTheGenerator) {
  BoardLayout board;
  // The newest call is the one to hide. With --last 1 the row left must be MARY JONES: without
  // --hide it would be Sysop, and counting the last row before hiding would leave none. The
  // pattern is in lower case, so the match must ignore case too.
  board.add_call("Sysop");
  const std::vector<std::string> listing = {"--last", "1", "--hide=sysop"};
  std::vector<std::string> args = {board.drive_option(), "--json", "C:\\BBS\\TSC\\CALLS.JSN"};
  args.insert(args.end(), listing.begin(), listing.end());
  RunResult run = run_post(board, args);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Written want =
      bbstsc2_writes(board, {{"ACTIVITY.1", file_bytes(board.log())}}, listing, true);
  // Proves that both options took effect in the reference before the board's screen is compared
  // with it.
  EXPECT_NE(want.screen.find("MARY JONES"), std::string::npos);
  EXPECT_EQ(want.screen.find("JOHN SMITH"), std::string::npos);
  EXPECT_EQ(file_bytes(board.screen()), want.screen);
  EXPECT_EQ(file_bytes(board.program_dir() + "/CALLS.JSN"), want.json);
  EXPECT_NE(want.json.find("\"user\":\"MARY JONES\""), std::string::npos);
}

// Each option that changes the rows, given to tsc-post: the screen is what
// bbstsc2 writes with it, and not what it writes without it.
TEST(PostListing, EachRowOptionIsPassedToTheGenerator) {
  BoardLayout board;
  const std::string yesterday =
      generator::run_date_text(generator::day_before(generator::local_system_date()));
  // Gives each option below something to change: a call of yesterday for --day, calls at 115200
  // bps for the speed options, and one caller back at 15:45, five minutes after leaving at 15:40,
  // for --collapse 10.
  write_bytes(
      board.log(),
      generator::test::dos_text({generator::test::kSeparator,
                                 "09:10 EARLY BIRD [7] - Far at 2400 bps " + yesterday,
                                 "09:20 Normal logoff"}) +
          file_bytes(board.log()) +
          generator::test::dos_text({generator::test::kSeparator,
                                     "15:10 TELNET CALLER [7] - Far at 115200 bps " + today(),
                                     "15:40 bye", generator::test::kSeparator,
                                     "15:45 TELNET CALLER [7] - Far at 115200 bps " + today()}));
  const std::vector<std::pair<std::string, std::string>> logs = {
      {"ACTIVITY.1", file_bytes(board.log())}};
  const std::string plain = bbstsc2_writes(board, logs, {}).screen;
  // Values come both as a separate argument and joined with '=', and --hide gets a star and a
  // bracket pattern, which must arrive unexpanded.
  const std::vector<std::vector<std::string>> cases = {
      {"--all-speeds"},       {"--speed-label", "TELNT"}, {"--day", "yesterday"},
      {"--day=" + yesterday}, {"--collapse", "10"},       {"--hide", "*SMITH"},
      {"--hide", "[M]ARY*"},
  };
  for (const std::vector<std::string>& listing : cases) {
    std::vector<std::string> args = {board.drive_option()};
    args.insert(args.end(), listing.begin(), listing.end());
    RunResult run = run_post(board, args);
    ASSERT_EQ(run.exit_code, 0) << listing[0] << ": " << run.err;
    const std::string want = bbstsc2_writes(board, logs, listing).screen;
    // Guards the case itself: an option without effect on this log would pass even if tsc-post
    // dropped it.
    EXPECT_NE(want, plain) << listing[0] << " changes nothing";
    EXPECT_EQ(file_bytes(board.screen()), want) << listing[0];
  }
}

// The status file, named relative to where tsc-post was started, as a
// --json file is.
TEST(PostListing, TheStatusFileIsWrittenFromTheStartDirectory) {
  BoardLayout board;
  // The last argument is the directory the run starts in. It differs from the program directory
  // here, so the two places a relative name could lead to can be told apart.
  RunResult run = run_post(
      board, {board.drive_option(), "--program-dir", "C:\\BBS\\TSC", "--status", "status.json"},
      board.drive());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string status = file_bytes(board.drive() + "/status.json");
  EXPECT_NE(status.find(R"("calls":2,"nodes":[{"node":1,"calls":2}],"last":{"time":"14:40",)"
                        R"("user":"MARY JONES","node":1},)"),
            std::string::npos)
      << status;
  EXPECT_FALSE(std::filesystem::exists(board.program_dir() + "/status.json"));
}

TEST(PostListing, NodeLogsAreCopiedInAndMerged) {
  BoardLayout board;
  const std::string node_two = generator::test::dos_text(
      {generator::test::kSeparator, "14:20 NODE TWO [2] - Far away at 28800 bps " + today()});
  // Lower case on disk, upper case in the option: the log must be found whatever its case, and its
  // copy takes the upper-case name.
  write_bytes(board.board_dir() + "/activity.2", node_two);
  RunResult run = run_post(board, {board.drive_option(), "--log", "C:\\BBS\\ACTIVITY.1", "--log",
                                   "C:\\BBS\\ACTIVITY.2", "-v"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Written want =
      bbstsc2_writes(board, {{"ACTIVITY.1", file_bytes(board.log())}, {"ACTIVITY.2", node_two}},
                     {"--log", "ACTIVITY.1", "--log", "ACTIVITY.2"});
  // Rows are merged by time: the 14:20 call of node 2 comes before MARY JONES at 14:40. Logs
  // merely joined end to end would put it last.
  EXPECT_EQ(generator::test::names_in(generator::test::rows_of_display_file(want.screen)),
            (std::vector<std::string>{"JOHN SMITH", "NODE TWO", "MARY JONES"}));
  EXPECT_EQ(file_bytes(board.screen()), want.screen);
  EXPECT_EQ(file_bytes(board.program_dir() + "/ACTIVITY.2"), node_two);
  EXPECT_NE(run.out.find("copied " + board.board_dir() + "/activity.2 to "), std::string::npos)
      << run.out;

  // Copied in again, the last node's log beside the generator: both logs as
  // they are now, the screen as bbstsc2 writes it for them.
  board.add_call("LATE CALLER");
  // The first log's bytes with one call added, so a stale copy in the program directory would show
  // as a missing row.
  const std::string node_two_later =
      node_two +
      generator::test::dos_text(
          {generator::test::kSeparator, "16:40 NODE TWO AGAIN [2] - Far at 28800 bps " + today()});
  write_bytes(board.board_dir() + "/activity.2", node_two_later);
  RunResult again = run_post(board, {board.drive_option(), "--log", "C:\\BBS\\ACTIVITY.1", "--log",
                                     "C:\\BBS\\ACTIVITY.2", "-v"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  // The verbose report is the same whether or not copies from an earlier run are already there.
  EXPECT_EQ(again.out, run.out);
  const Written later = bbstsc2_writes(
      board, {{"ACTIVITY.1", file_bytes(board.log())}, {"ACTIVITY.2", node_two_later}},
      {"--log", "ACTIVITY.1", "--log", "ACTIVITY.2"});
  EXPECT_EQ(generator::test::names_in(generator::test::rows_of_display_file(later.screen)),
            (std::vector<std::string>{"JOHN SMITH", "NODE TWO", "MARY JONES", "LATE CALLER",
                                      "NODE TWO AGAIN"}));
  EXPECT_EQ(file_bytes(board.screen()), later.screen);
  EXPECT_EQ(file_bytes(board.program_dir() + "/ACTIVITY.1"), file_bytes(board.log()));
  EXPECT_EQ(file_bytes(board.program_dir() + "/ACTIVITY.2"), node_two_later);
}

TEST(PostListing, ANodeNamedTwiceOrABadValueLeavesTheScreen) {
  BoardLayout board;
  // The same log twice, once by its DOS path and once by its path on the host; the two spellings
  // must still count as one node.
  RunResult twice =
      run_post(board, {board.drive_option(), "--log", "C:\\BBS\\ACTIVITY.1", "--log", board.log()});
  EXPECT_EQ(twice.exit_code, 1);
  EXPECT_NE(twice.err.find("is a second log of node 1"), std::string::npos) << twice.err;
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);

  // Exit status 2 marks a value refused on the command line, against 1 for the duplicate node
  // above.
  RunResult bad = run_post(board, {board.drive_option(), "--last", "ten"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("--last needs a whole number of rows, not 'ten'"), std::string::npos)
      << bad.err;
  EXPECT_EQ(file_bytes(board.screen()), kOldScreen);
}

}  // namespace
}  // namespace tsc::post::test
