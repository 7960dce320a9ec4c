/*
 * Checks how a stream of bytes is cut into answers: where a line ends, how much of a long one is
 * kept, and when UTF-8 is turned into code page 437. Each test hands its bytes to lines_of, which
 * puts them through a real pipe and collects lines until the reader reports the end.
 */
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
std::vector<std::string> lines_of(const std::string& bytes, bool typed_in_utf8 = false) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // Nothing reads yet, so the bytes must fit the pipe's buffer or this write would block for good.
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Closing the writing end is what gives the reader its end of input.
  close(fds[1]);
  AnswerInput input(fds[0], false, typed_in_utf8);
  std::vector<std::string> lines;
  // The bound ends the test even if the reader never reports the end.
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
  // CR LF counts as one end, so only the last pair, with nothing before it, gives an empty line.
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

TEST(AnswerInput, TypedInUtf8ALineIsCodePage437AndItsLimitCountsCharacters) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(lines_of("Caf\u00e9\n", true), Lines{"Caf\x82"});
  // Piped answers are bytes as they come.
  EXPECT_EQ(lines_of("Caf\u00e9\n", false), Lines{"Caf\xC3\xA9"});
  std::string accents;
  // With a limit of 255 this makes 260 characters in 520 bytes; a limit counted in bytes would
  // keep only 127 of them.
  for (std::size_t i = 0; i < kMaxAnswerLength + 5; ++i) accents += "\u00e9";
  std::vector<std::string> lines = lines_of(accents + "\nnext\n", true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(kMaxAnswerLength, '\x82'));
  EXPECT_EQ(lines[1], "next");
}

}  // namespace
}  // namespace tsc::configure
