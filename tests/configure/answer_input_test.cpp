#include "configure/answer_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "configure/typed_answer.h"

namespace tsc::configure {
namespace {

// Every line read from the bytes until the end of the input.
std::vector<std::string> lines_of(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  AnswerInput input(fds[0], false);
  std::vector<std::string> lines;
  for (int guard = 0; guard < 100; ++guard) {
    std::optional<std::string> line = input.read_line();
    if (!line) break;
    lines.push_back(*line);
  }
  close(fds[0]);
  return lines;
}

TEST(AnswerInput, LinesEndAtLfCrOrCrLfAndALastLineNeedsNoEnd) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(lines_of(""), Lines{});
  EXPECT_EQ(lines_of("\n"), Lines{""});
  EXPECT_EQ(lines_of("1\n\nD:\\BBS"), (Lines{"1", "", "D:\\BBS"}));
  EXPECT_EQ(lines_of("1\r\n2\r3\n\r\n"), (Lines{"1", "2", "3", ""}));
}

TEST(AnswerInput, ALongLineGivesItsFirst255CharactersAndTheRestIsNotTaken) {
  std::string exact(kMaxAnswerLength, 'a');
  std::string longer = std::string(kMaxAnswerLength, 'b') + "overflow";
  std::vector<std::string> lines = lines_of(exact + "\n" + longer + "\nnext\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], exact);
  EXPECT_EQ(lines[1], std::string(kMaxAnswerLength, 'b'));
  EXPECT_EQ(lines[2], "next");
}

}  // namespace
}  // namespace tsc::configure
