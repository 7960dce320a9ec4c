// tsc-show run as the sysop runs it: files, messages and exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "show/ansi_art.h"
#include "show/callers_file.h"
#include "show/html_page.h"
#include "show/render_display.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::show {
namespace {

using tsc::test::RunResult;
using tsc::test::TempDir;

// Runs tsc-show with the temporary directory as its working directory, so the cases can use bare
// file names. Input is empty, the time limit is 30 seconds, and output goes to pipes rather than a
// terminal.
RunResult show(const TempDir& dir, const std::vector<std::string>& args) {
  return tsc::test::run_program(tsc::test::bin_path("tsc-show"), args, {dir.path(), "", {}, 30});
}

TEST(ShowProgram, WithoutATerminalTheScreenIsPlainTextAndNoKeyIsAwaited) {
  TempDir dir;
  dir.write("CALLERS.BBS", test::callers_file(test::example_caller_rows(), "Hello"));
  // A DOS name is found whatever the case of its letters.
  RunResult r = show(dir, {"--date", "11/02/26", "callers.bbs"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // No escape byte at all means neither colours nor a clear, although the same file clears the
  // screen in a terminal.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  // rfind with position 0 can only match at the start, so this tests the prefix: nothing is
  // written ahead of the list.
  EXPECT_EQ(r.out.rfind("Hello\n┌─", 0), 0u);
  EXPECT_NE(r.out.find("\n│ 11/02/26              Wc4.x LAST TALLYSCROLL V 2.0"),
            std::string::npos);
  EXPECT_NE(r.out.find("\n14:40NMARY JONES "), std::string::npos);
  EXPECT_EQ(r.out.find("more"), std::string::npos);
}

TEST(ShowProgram, WritesThePageAndTheArtFile) {
  TempDir dir;
  std::string file = test::callers_file(test::example_caller_rows(), "");
  dir.write("CALLERS.BBS", file);
  RunResult r = show(dir, {"--html", "callers.html", "--ansi", "callers.ans", "--date", "11/02/26",
                           "CALLERS.BBS"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The expected files come from the library's own functions, given the same bytes, name and date.
  // This test therefore covers how the program passes them on; the formats themselves are checked
  // byte for byte in the writers' tests.
  ScreenModel screen = render_display(file, "11/02/26");
  EXPECT_EQ(dir.read("callers.html"), html_page(screen, "CALLERS.BBS"));
  EXPECT_EQ(dir.read("callers.ans"), ansi_art_file(screen, "CALLERS.BBS", "11/02/26"));
  // Only the files asked for, as a converter writes them; --stdout shows the
  // screen as well, as it is shown without any file.
  EXPECT_EQ(r.out, "");
  const RunResult plain = show(dir, {"--date", "11/02/26", "CALLERS.BBS"});
  // Makes sure the reference output holds the list, so that the comparisons below cannot pass on
  // two empty strings.
  EXPECT_NE(plain.out.find("JOHN SMITH"), std::string::npos);
  // Both runs write to the same name, "again", so the second also replaces a file that exists
  // already.
  for (const char* file_option : {"--html", "--ansi"}) {
    RunResult both =
        show(dir, {file_option, "again", "--stdout", "--date", "11/02/26", "CALLERS.BBS"});
    EXPECT_EQ(both.exit_code, 0) << both.err;
    EXPECT_EQ(both.out, plain.out) << file_option;
  }
}

TEST(ShowProgram, WithoutADateOptionTheDateIsToday) {
  TempDir dir;
  dir.write("D.BBS", "@DATE@");
  RunResult r = show(dir, {"D.BBS"});
  ASSERT_EQ(r.exit_code, 0);
  // Eight characters of MM/DD/YY and a line end make nine. Only the shape is checked, because the
  // day depends on when the test runs.
  ASSERT_EQ(r.out.size(), 9u);
  EXPECT_EQ(r.out[2], '/');
  EXPECT_EQ(r.out[5], '/');
}

TEST(ShowProgram, OddInputIsShownAsItStands) {
  TempDir dir;
  // The length is given because the text holds a zero byte: 10 + 14 + 9 + 5 = 38. A wrong count
  // would cut the last line or read past the literal.
  dir.write("ODD.BBS", std::string("a lone @\r\n@ZZ@ unknown\r\n\x01\x1b[31m\0\r\nend @", 38));
  RunResult r = show(dir, {"ODD.BBS"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // Control bytes come out as their code page 437 glyphs and byte 0 as a space. The last row gets
  // a line end although the file has none there.
  EXPECT_EQ(r.out, "a lone @\n@ZZ@ unknown\n\u263a\u2190[31m \nend @\n");
}

TEST(ShowProgram, FileErrorsNameTheFileAndTheReason) {
  TempDir dir;
  dir.write("CALLERS.BBS", "x\r\n");
  // One byte over the limit of 1 MiB.
  dir.write("too_big.bbs", std::string((1 << 20) + 1, 'x'));
  ASSERT_EQ(::mkdir(dir.file("taken.html").c_str(), 0755), 0);
  // /dev/full opens normally and fails on writing, so this case covers an error that appears only
  // after the output file was opened.
  ASSERT_EQ(::symlink("/dev/full", dir.file("full.ans").c_str()), 0);
  dir.write("kept.html", "the old page");
  // Root may write to the file in spite of its mode, so opening it would not fail there; the
  // message has to come from a look at the mode bits.
  ASSERT_EQ(::chmod(dir.file("kept.html").c_str(), 0444), 0);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Messages carry the system's own reason where there is one. In the path with control bytes, ESC
  // is printed as \x1B and the line feed as \x0A, so they neither act on the terminal nor split
  // the message.
  const std::vector<Case> cases = {
      {{"NOPE.BBS"}, "tsc-show: NOPE.BBS: No such file or directory\n"},
      {{"."}, "tsc-show: .: Is a directory\n"},
      {{"too_big.bbs"}, "tsc-show: too_big.bbs: larger than 1 MiB, too large for a display file\n"},
      {{"--html", "taken.html", "CALLERS.BBS"}, "tsc-show: taken.html: Is a directory\n"},
      {{"--ansi", "full.ans", "CALLERS.BBS"}, "tsc-show: full.ans: No space left on device\n"},
      {{"--html", "no/such/dir.html", "CALLERS.BBS"},
       "tsc-show: no/such/dir.html: No such file or directory\n"},
      // One line whatever the path holds.
      {{"--html", "no/\x1b[31m\nsuch.html", "CALLERS.BBS"},
       "tsc-show: no/\\x1B[31m\\x0Asuch.html: No such file or directory\n"},
      // An old page without its owner's write bit is kept, whoever runs it.
      {{"--html", "kept.html", "CALLERS.BBS"},
       "tsc-show: kept.html: is read-only (its owner's write bit is clear); it is kept as it "
       "is\n"},
  };
  for (const Case& c : cases) {
    RunResult r = show(dir, c.args);
    // Exit code 1 stands for a file that could not be read or written; a wrong command line gives
    // 2.
    EXPECT_EQ(r.exit_code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "") << c.err;  // nothing shown after a failure
  }
  EXPECT_EQ(dir.read("kept.html"), "the old page");
}

TEST(ShowProgram, OneUnwritableOutputDoesNotStopTheOther) {
  TempDir dir;
  dir.write("CALLERS.BBS", "x\r\n");
  ASSERT_EQ(::mkdir(dir.file("taken.html").c_str(), 0755), 0);
  // The page is named first and fails, yet the art file must still be written and the exit code
  // must still tell of the failure.
  RunResult r = show(dir, {"--html", "taken.html", "--ansi", "ok.ans", "CALLERS.BBS"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tsc-show: taken.html: Is a directory\n");
  const std::string art = "\x1b[0;37;40mx\x1b[0m\r\n";
  // Compares the art and the end mark only. The record behind them carries a date, and this run
  // does not fix one.
  EXPECT_EQ(dir.read("ok.ans").substr(0, art.size() + 1), art + '\x1a');
}

TEST(ShowProgram, AWrongCommandLineExitsWithTwoNamingTheFaultAndTheHelp) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // No file X exists in the directory, so these cases also show that the command line is judged
  // before the display file is opened.
  const Case cases[] = {
      {{}, "no display file named"},
      {{"--frob", "X"}, "unknown option '--frob'"},
      {{"--date", "1/2/3", "X"}, "--date wants MM/DD/YY, not '1/2/3'"},
  };
  for (const Case& c : cases) {
    RunResult r = show(dir, c.args);
    EXPECT_EQ(r.exit_code, 2) << c.message;
    EXPECT_EQ(r.err, "tsc-show: " + c.message + "\nTry 'tsc-show --help' for more.\n");
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace tsc::show
