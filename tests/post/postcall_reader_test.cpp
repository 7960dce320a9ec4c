// The answers read back from POSTCALL.BAT: every file tsc-cfg can write gives
// its answers back exactly, and a file edited by hand is refused at the line
// that is no longer tsc-cfg's.

#include <gtest/gtest.h>

#include "configure/installation_files.h"
#include "post/board_paths.h"

namespace tsc::post {
namespace {

// Runs read_postcall_answers against the writer configure::postcall_lines. AnswersBack joins the
// writer's lines with CR LF, reads the bytes back and compares the three answers; one more test
// uses bytes typed out here, so a change made alike in writer and reader still shows. HandEdited
// builds files from the kLine strings with something spoiled, and checks the line number and a
// part of the problem text.
std::string batch_bytes(const configure::PostCallPaths& paths) {
  std::string bytes;
  for (const std::string& line : configure::postcall_lines(paths)) bytes += line + "\r\n";
  return bytes;
}

struct AnswersCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold just letters,
  // digits and underscores.
  const char* name;
  configure::PostCallPaths answers;
};

// GoogleTest finds this by argument type, so it stays in the struct's namespace; without it a
// failure would print the struct as raw bytes.
void PrintTo(const AnswersCase& c, std::ostream* os) {
  *os << c.name;
}

class AnswersBack : public ::testing::TestWithParam<AnswersCase> {};

TEST_P(AnswersBack, WhatTscCfgWroteGivesItsAnswers) {
  const configure::PostCallPaths& typed = GetParam().answers;
  AnswersRead read = read_postcall_answers(batch_bytes(typed));
  // Stops here on a refusal, since the answers are worth comparing just when the reader took the
  // file.
  ASSERT_TRUE(read.ok) << "line " << read.line << " " << read.problem;
  EXPECT_EQ(read.answers.activity_dir, typed.activity_dir);
  EXPECT_EQ(read.answers.program_dir, typed.program_dir);
  EXPECT_EQ(read.answers.display_file, typed.display_file);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswersBack,
    ::testing::Values(
        AnswersCase{"worked_example",
                    {"D:\\BBS", "D:\\BBS\\DOORS\\LIST", "D:\\BBS\\DISP\\HELLO9.BBS"}},
        AnswersCase{"empty_answers", {"", "", ""}},
        AnswersCase{"trailing_backslash",
                    {"D:\\BBS\\", "D:\\BBS\\TSC\\", "D:\\BBS\\DISP\\HELLO9.BBS"}},
        AnswersCase{"linux_paths", {"/srv/bbs", "/srv/bbs/tsc", "/srv/bbs/disp/hello9.bbs"}},
        AnswersCase{"blanks_and_cp437", {"C:\\MY BBS", "C:\\MY BBS\\T\x84SC", " C:\\X.BBS "}},
        AnswersCase{"answers_that_look_like_the_fixed_texts",
                    {"CD \\activity.1 ", "copy CALLERS.BBS ", "BBSTSC2.EXE"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may share this suite name because the parameterized tests are registered under
// "Answers/AnswersBack".
TEST(AnswersBack, TheWorkedExampleBytes) {
  // The 132 bytes tsc-cfg writes for the worked example, as the board has them.
  const std::string bytes =
      "CD D:\\BBS\\DOORS\\LIST\r\n"
      "copy D:\\BBS\\activity.1 D:\\BBS\\DOORS\\LIST\r\n"
      "BBSTSC2.EXE\r\n"
      "copy CALLERS.BBS D:\\BBS\\DISP\\HELLO9.BBS\r\n"
      "CD D:\\BBS\r\n"
      " \r\n";
  // Guards the literal above against a slip in typing: 22 + 42 + 13 + 41 + 11 + 3 bytes, line ends
  // included.
  ASSERT_EQ(bytes.size(), 132u);
  AnswersRead read = read_postcall_answers(bytes);
  ASSERT_TRUE(read.ok) << read.problem;
  EXPECT_EQ(read.answers.activity_dir, "D:\\BBS");
  EXPECT_EQ(read.answers.program_dir, "D:\\BBS\\DOORS\\LIST");
  EXPECT_EQ(read.answers.display_file, "D:\\BBS\\DISP\\HELLO9.BBS");
}

struct EditedCase {
  const char* name;
  std::string bytes;
  int line;             // the line named
  const char* problem;  // a part of what is said about it
};

const std::string kLine1 = "CD D:\\BBS\\TSC\r\n";
const std::string kLine2 = "copy D:\\BBS\\activity.1 D:\\BBS\\TSC\r\n";
const std::string kLine3 = "BBSTSC2.EXE\r\n";
const std::string kLine4 = "copy CALLERS.BBS D:\\BBS\\DISP\\HELLO9.BBS\r\n";
const std::string kLine5 = "CD D:\\BBS\r\n";
const std::string kLine6 = " \r\n";

void PrintTo(const EditedCase& c, std::ostream* os) {
  *os << c.name;
}

class HandEdited : public ::testing::TestWithParam<EditedCase> {};

TEST_P(HandEdited, IsRefusedAtTheWrongLine) {
  AnswersRead read = read_postcall_answers(GetParam().bytes);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.line, GetParam().line);
  EXPECT_NE(read.problem.find(GetParam().problem), std::string::npos) << read.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HandEdited,
    ::testing::Values(
        EditedCase{"lower_case_cd",
                   "cd D:\\BBS\\TSC\r\n" + kLine2 + kLine3 + kLine4 + kLine5 + kLine6, 1,
                   "does not begin with \"CD \""},
        EditedCase{"generator_renamed", kLine1 + kLine2 + "BBSTSC2\r\n" + kLine4 + kLine5 + kLine6,
                   3, "is \"BBSTSC2\" where tsc-cfg writes \"BBSTSC2.EXE\""},
        EditedCase{"log_from_elsewhere",
                   kLine1 + "copy E:\\LOGS\\activity.1 D:\\BBS\\TSC\r\n" + kLine3 + kLine4 +
                       kLine5 + kLine6,
                   2, "where tsc-cfg writes \"copy D:\\BBS\\activity.1 D:\\BBS\\TSC\""},
        EditedCase{
            "screen_copied_by_xcopy",
            kLine1 + kLine2 + kLine3 + "xcopy CALLERS.BBS D:\\BBS\\DISP\r\n" + kLine5 + kLine6, 4,
            "does not begin with \"copy CALLERS.BBS \""},
        EditedCase{"a_command_added",
                   kLine1 + kLine2 + kLine3 + kLine4 + kLine5 + kLine6 + "DEL CALLERS.BBS\r\n", 7,
                   "one more than the 6 lines"},
        EditedCase{"last_line_dropped", kLine1 + kLine2 + kLine3 + kLine4 + kLine5, 6,
                   "is missing"},
        EditedCase{"saved_with_linux_line_ends",
                   "CD D:\\BBS\\TSC\ncopy D:\\BBS\\activity.1 D:\\BBS\\TSC\n", 1,
                   "does not end with CR LF"},
        EditedCase{"end_of_file_byte_added",
                   kLine1 + kLine2 + kLine3 + kLine4 + kLine5 + kLine6 + "\x1A", 7,
                   "does not end with CR LF"},
        EditedCase{"blank_line_emptied", kLine1 + kLine2 + kLine3 + kLine4 + kLine5 + "\r\n", 6,
                   "is \"\" where tsc-cfg writes \" \""},
        EditedCase{"bare_cr_inside",
                   kLine1 + "copy D:\\BBS\\activity.1\r D:\\BBS\\TSC\r\n" + kLine3 + kLine4 +
                       kLine5 + kLine6,
                   2, "holds a line end"},
        EditedCase{"empty_file", "", 1, "is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandEdited, OddBytesAreShownAsCodes) {
  AnswersRead read =
      read_postcall_answers(kLine1 + kLine2 + "BBSTSC2.EXE\x1b[2J\r\n" + kLine4 + kLine5 + kLine6);
  EXPECT_EQ(read.line, 3);
  // The escape byte must come out as the four characters \x1B, so that printing the problem cannot
  // clear the reader's terminal.
  EXPECT_NE(read.problem.find("\"BBSTSC2.EXE\\x1B[2J\""), std::string::npos) << read.problem;
}

}  // namespace
}  // namespace tsc::post
