// The configuration program as the sysop runs it, answers coming from a pipe:
// the files it writes, byte for byte, and the transcript of the dialogue.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

const std::string kSeven =
    "SysOp Local Mode: OFF = Will list local logons as local.\n"
    "                   ON = Will list local logons as 14400 Baud.\n"
    "\n"
    "SysOp Local Mode:\n"
    "                  [1] Is ON\n"
    "                  [2] Is OFF\n"
    "\n";
const std::string kAllCreated = "                          All config file created.";
const std::regex kStopLine(
    "(?:^|\n)(.+) in module TSC-CFG  at address ([0-9A-F]{4}:[0-9A-F]{4})\n$");

// The answers of the worked example after the local-mode answer.
const std::string kExampleRest =
    "Open 24 hours a day\nD:\\BBS\nD:\\BBS\\DOORS\\LIST\nD:\\BBS\\DISP\\HELLO9.BBS\n";

RunResult run_cfg(const TempDir& dir, const std::string& input) {
  // The C locale shows the banner's shade blocks as the bytes themselves.
  return run_program(bin_path("tsc-cfg"), {}, {dir.path(), input, {"LC_ALL=C"}});
}

// The transcript's lines, without their line ends.
std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t nl = out.find('\n', start);
    if (nl == std::string::npos) nl = out.size();
    lines.push_back(out.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// What the transcript shows between the first banner and the line of one
// blank that follows the local-mode question.
std::string local_mode_part(const std::string& out) {
  std::size_t start = out.find(kSeven);
  std::size_t end = out.find("\n \n", start);
  if (start == std::string::npos || end == std::string::npos) return "(not found)";
  return out.substr(start, end + 1 - start);
}

std::string stop_text(const RunResult& r) {
  std::smatch m;
  return std::regex_search(r.out, m, kStopLine) ? m[1].str() : "(no stop)";
}

TEST(ConfigureRun, TheWorkedExampleWritesBothFilesByteForByte) {
  TempDir dir;
  dir.write("bbstsc.cfg", "OFF\r\n 0 \r\nan old message\r\n");
  dir.write("POSTCALL.BAT", "an old batch file that is much longer than the new one\r\n");
  RunResult r = run_cfg(dir, "1\n" + kExampleRest);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string config =
      "\x4F\x4E\x0D\x0A\x20\x30\x20\x0D\x0A\x4F\x70\x65\x6E\x20\x32\x34\x20\x68\x6F\x75\x72\x73"
      "\x20\x61\x20\x64\x61\x79\x0D\x0A";
  EXPECT_EQ(config.size(), 30u);
  EXPECT_EQ(dir.read("BBSTSC.CFG"), config);
  // The old configuration was deleted, not emptied under its old spelling.
  EXPECT_FALSE(dir.exists("bbstsc.cfg"));
  const std::string batch =
      "CD D:\\BBS\\DOORS\\LIST\r\n"
      "copy D:\\BBS\\activity.1 D:\\BBS\\DOORS\\LIST\r\n"
      "BBSTSC2.EXE\r\n"
      "copy CALLERS.BBS D:\\BBS\\DISP\\HELLO9.BBS\r\n"
      "CD D:\\BBS\r\n"
      " \r\n";
  EXPECT_EQ(batch.size(), 132u);
  EXPECT_EQ(dir.read("POSTCALL.BAT"), batch);
}

TEST(ConfigureRun, EmptyAnswersGiveShortLines) {
  TempDir dir;
  RunResult r = run_cfg(dir, "2\n\n\n\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(dir.read("BBSTSC.CFG"), std::string("OFF\r\n 0 \r\n\r\n"));
  const std::string batch =
      "CD \r\ncopy \\activity.1 \r\nBBSTSC2.EXE\r\ncopy CALLERS.BBS \r\nCD \r\n \r\n";
  EXPECT_EQ(batch.size(), 64u);
  EXPECT_EQ(dir.read("POSTCALL.BAT"), batch);
}

TEST(ConfigureRun, ALastAnswerWithoutLineEndIsStillAnAnswer) {
  TempDir dir;
  std::string input = "1\n" + kExampleRest;
  input.pop_back();
  RunResult r = run_cfg(dir, input);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(dir.read("POSTCALL.BAT").find("HELLO9.BBS\r\n"), std::string::npos);
}

TEST(ConfigureRun, TheScreenShowsTheBannerTheQuestionsAndTheClosingMessage) {
  TempDir dir;
  RunResult r = run_cfg(dir, "1\n" + kExampleRest);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> banner = {
      "",
      std::string(79, '\xB2'),
      "",
      "             BBS TALLYSCROLL v2.0 for WILDCAT 4.x BBS  Config Prog.           ",
      "",
      "(credit)",
      std::string(78, ' '),
      "(credit)",
      std::string(78, ' '),
      std::string(79, '\xB2'),
      "",
  };
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_GT(lines.size(), 2 * banner.size());
  std::size_t second = lines.size() - 1 - banner.size();
  for (std::size_t row = 0; row < banner.size(); ++row) {
    for (std::size_t start : {std::size_t{0}, second}) {
      const std::string& line = lines[start + row];
      if (banner[row] == "(credit)") {
        EXPECT_EQ(line.size(), 78u) << "row " << row + 1;
        EXPECT_NE(line.find_first_not_of(' '), std::string::npos) << "row " << row + 1;
      } else {
        EXPECT_EQ(line, banner[row]) << "row " << row + 1;
      }
    }
  }
  EXPECT_EQ(lines[banner.size()], kSeven.substr(0, kSeven.find('\n')));
  EXPECT_EQ(lines.back(), kAllCreated);
  // The five answers stand after their prompts, as if they had been typed.
  const std::string questions =
      "Select (1-2) ? 1\n \n"
      "\nEnter your BBS name and number or a short message to your users.\n\n"
      "Example: ";
  EXPECT_NE(r.out.find(questions), std::string::npos);
  std::size_t examples = r.out.find("Example: ");
  std::string first_example = lines_of(r.out.substr(examples))[0];
  std::string second_example = lines_of(r.out.substr(examples))[1];
  EXPECT_TRUE(std::regex_match(first_example, std::regex("Example: .+ \\(\\d{3}\\) [-0-9 ]+")))
      << first_example;
  EXPECT_TRUE(std::regex_match(second_example, std::regex("Example: Welcome to .+\\.")))
      << second_example;
  const std::string paths =
      "\n? Open 24 hours a day\n\n"
      "Enter the complete path to your ACTIVITY.1 file?\n\n"
      "Example: I:\\WILDCAT\nExample: I:\\WC4X\n\n? D:\\BBS\n\n"
      "Enter the complete path to this program. (BBSTSC2.EXE)\n\n"
      "Example: I:\\WILDCAT\\TSC\nExample: I:\\WC4X\n\n? D:\\BBS\\DOORS\\LIST\n\n"
      "Enter the complete path and file name you want the display file placed.\n\n"
      "Example: I:\\WILDCAT\\DISP\\HELLO9.BBS\nExample: I:\\WC4X\\DISP\\HELLO8.BBS\n\n"
      "? D:\\BBS\\DISP\\HELLO9.BBS\n\n";
  EXPECT_NE(r.out.find(paths), std::string::npos);
}

struct LocalModeCase {
  std::string typed;       // the answers to "Select (1-2) "
  std::string transcript;  // from the first of the seven lines to the answer taken
  std::string mode;        // line 1 of BBSTSC.CFG
};

TEST(ConfigureRun, TheLocalModeQuestionRepeatsOrRefusesUntilItGetsOneOrTwo) {
  const LocalModeCase cases[] = {
      {"1\n", kSeven + "Select (1-2) ? 1\n", "ON"},
      {"1.0\n", kSeven + "Select (1-2) ? 1.0\n", "ON"},
      {"&H1\n", kSeven + "Select (1-2) ? &H1\n", "ON"},
      {"2\n", kSeven + "Select (1-2) ? 2\n", "OFF"},
      {"3\n0\n\n2\n",
       kSeven + "Select (1-2) ? 3\n" + kSeven + "Select (1-2) ? 0\n" + kSeven +
           "Select (1-2) ? \n" + kSeven + "Select (1-2) ? 2\n",
       "OFF"},
      {"x\n1,2\n1\n",
       kSeven + "Select (1-2) ? x\nRedo from start\nSelect (1-2) ? 1,2\nRedo from start\n" +
           "Select (1-2) ? 1\n",
       "ON"},
  };
  for (const LocalModeCase& c : cases) {
    TempDir dir;
    RunResult r = run_cfg(dir, c.typed + kExampleRest);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(local_mode_part(r.out), c.transcript) << c.typed;
    EXPECT_EQ(dir.read("BBSTSC.CFG").substr(0, c.mode.size() + 2), c.mode + "\r\n") << c.typed;
  }
}

struct MessageCase {
  std::string typed;    // the lines typed at the message question
  std::string message;  // line 3 of BBSTSC.CFG
  int refused;          // how many "Redo from start" rows it takes
};

TEST(ConfigureRun, TheMessageIsTakenByTheTypedAnswerRules) {
  const std::string long_line = std::string(255, 'M') + "not taken";
  const MessageCase cases[] = {
      {"Welcome, all\n\"Welcome, all\"\n", "Welcome, all", 1},
      {"   Open 24 hours   \n", "Open 24 hours", 0},
      {"\"   Open 24 hours\"\n", "   Open 24 hours", 0},
      {"\"quoted\" trailer\nplain\n", "plain", 1},
      {long_line + "\n", std::string(255, 'M'), 0},
  };
  for (const MessageCase& c : cases) {
    TempDir dir;
    RunResult r = run_cfg(dir, "1\n" + c.typed + "D:\\BBS\nD:\\TSC\nD:\\HELLO9.BBS\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(dir.read("BBSTSC.CFG"), "ON\r\n 0 \r\n" + c.message + "\r\n") << c.typed;
    int redo = 0;
    for (const std::string& line : lines_of(r.out)) redo += line == "Redo from start";
    EXPECT_EQ(redo, c.refused) << c.typed;
  }
  // A refused message is asked again with the bare prompt, the question not repeated.
  TempDir dir;
  RunResult r = run_cfg(dir, "1\nWelcome, all\nok\n\n\n\n");
  EXPECT_NE(r.out.find("\n? Welcome, all\nRedo from start\n? ok\n\nEnter the complete path"),
            std::string::npos);
  // The part of a long line that is not taken is not the next answer either.
  TempDir dir2;
  r = run_cfg(dir2, "1\n" + long_line + "\nD:\\BBS\nD:\\TSC\nD:\\HELLO9.BBS\n");
  EXPECT_EQ(dir2.read("POSTCALL.BAT").substr(0, 10), "CD D:\\TSC\r");
  EXPECT_NE(r.out.find("\n? " + std::string(255, 'M') + "\n"), std::string::npos);
}

TEST(ConfigureRun, TheEndOfTheInputBeforeTheLastAnswerStopsWithBothFilesAsTheyWere) {
  const std::vector<std::string> answers = {"1\n", "Open 24 hours a day\n", "D:\\BBS\n",
                                            "D:\\BBS\\DOORS\\LIST\n"};
  std::set<std::string> addresses;
  for (std::size_t given = 0; given <= answers.size(); ++given) {
    std::string input;
    for (std::size_t i = 0; i < given; ++i) input += answers[i];
    TempDir dir;
    dir.write("BBSTSC.CFG", "ON\r\n 0 \r\nold\r\n");
    dir.write("postcall.bat", "CD old\r\n");
    RunResult r = run_cfg(dir, input);
    EXPECT_EQ(r.exit_code, 255) << given << " answers";
    EXPECT_EQ(stop_text(r), "Input past end of file") << r.out;
    EXPECT_EQ(dir.read("BBSTSC.CFG"), "ON\r\n 0 \r\nold\r\n") << given << " answers";
    EXPECT_EQ(dir.read("postcall.bat"), "CD old\r\n") << given << " answers";
    EXPECT_EQ(r.out.find(kAllCreated), std::string::npos);
    std::smatch m;
    if (std::regex_search(r.out, m, kStopLine)) addresses.insert(m[2].str());
  }
  // Each question stops at an address of its own.
  EXPECT_EQ(addresses.size(), answers.size() + 1);
  // Answers that only repeat or are refused do not keep the run going at the end.
  TempDir dir;
  RunResult r = run_cfg(dir, "3\nx\n");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(stop_text(r), "Input past end of file");
  EXPECT_NE(r.out.find("Redo from start\nSelect (1-2) ? \nInput past end of file"),
            std::string::npos);
}

TEST(ConfigureRun, AFileThatCannotBeCreatedStopsBeforeTheFirstQuestion) {
  for (const std::string name : {"BBSTSC.CFG", "POSTCALL.BAT"}) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
    RunResult r = run_cfg(dir, "1\n" + kExampleRest);
    EXPECT_EQ(r.exit_code, 255) << name;
    EXPECT_EQ(stop_text(r), "Path/File access error") << name;
    EXPECT_EQ(r.out.find("Select (1-2)"), std::string::npos) << name;
    // Nothing was created.
    EXPECT_FALSE(dir.exists(name == "POSTCALL.BAT" ? "BBSTSC.CFG" : "POSTCALL.BAT")) << name;
  }
}

TEST(ConfigureRun, AFullDiskStopsWithDiskFullAndNoClaimOfSuccess) {
  TempDir dir;
  ASSERT_EQ(symlink("/dev/full", dir.file("POSTCALL.BAT").c_str()), 0);
  RunResult r = run_cfg(dir, "1\n" + kExampleRest);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(stop_text(r), "Disk full") << r.out;
  EXPECT_EQ(r.out.find(kAllCreated), std::string::npos);
  // The configuration, complete but not yet in place, is not put there.
  EXPECT_FALSE(dir.exists("BBSTSC.CFG"));
}

// The generator looks its configuration up in its own spelling, and an exact
// spelling wins: so tsc-cfg leaves only the one it writes, whatever spellings
// an old installation has. The real bbstsc2 then reads the new message.
TEST(ConfigureRun, OneSpellingOfTheConfigurationIsLeftAndTheGeneratorReadsIt) {
  for (const std::vector<std::string>& old : std::vector<std::vector<std::string>>{
           {"bbstsc.cfg", "BBSTSC.CFG"}, {"bbstsc.cfg"}, {"Bbstsc.Cfg", "bbstsc.cfg"}}) {
    TempDir dir;
    for (const std::string& name : old) dir.write(name, "ON\r\n 0 \r\nthe stale message\r\n");
    RunResult r = run_cfg(dir, "2\nThe new message\nD:\\BBS\nD:\\TSC\nD:\\HELLO9.BBS\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::set<std::string> spellings;
    for (const char* name : {"bbstsc.cfg", "BBSTSC.CFG", "Bbstsc.Cfg"}) {
      if (dir.exists(name)) spellings.insert(name);
    }
    EXPECT_EQ(spellings, std::set<std::string>{"BBSTSC.CFG"}) << old[0];
    EXPECT_EQ(dir.read("BBSTSC.CFG"), "OFF\r\n 0 \r\nThe new message\r\n");
    dir.write("ACTIVITY.1", "");
    ASSERT_EQ(run_program(bin_path("bbstsc2"), {}, {dir.path(), "", {}}).exit_code, 0);
    EXPECT_NE(dir.read("CALLERS.BBS").find("The new message"), std::string::npos) << old[0];
  }
  // A read-only spelling among them is an old file kept as it is.
  TempDir dir;
  dir.write("BBSTSC.CFG", "ON\r\n 0 \r\nold\r\n");
  dir.write("bbstsc.cfg", "ON\r\n 0 \r\nread-only\r\n");
  ASSERT_EQ(chmod(dir.file("bbstsc.cfg").c_str(), 0444), 0);
  RunResult r = run_cfg(dir, "1\n" + kExampleRest);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(stop_text(r), "Path/File access error") << r.out;
  EXPECT_EQ(dir.read("bbstsc.cfg"), "ON\r\n 0 \r\nread-only\r\n");
}

// A run killed outright while it wrote (SIGKILL, a power cut) leaves its
// temporary files; the next run removes them, and only them.
TEST(ConfigureRun, TemporaryFilesOfAKilledRunGoWithTheNextRun) {
  TempDir dir;
  dir.write(".BBSTSC.CFG.0badc0de", "half a configuration");
  dir.write(".POSTCALL.BAT.5eed5eed", "half a batch");
  dir.write(".BBSTSC.CFG.notes", "the sysop's own");
  RunResult r = run_cfg(dir, "1\n" + kExampleRest);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.insert(e.path().filename());
  }
  EXPECT_EQ(names, (std::set<std::string>{".BBSTSC.CFG.notes", "BBSTSC.CFG", "POSTCALL.BAT"}));
}

}  // namespace
}  // namespace tsc::test
