// The sysop's typed lines: read from a pipe as they end (LF, CR, CR LF), cut
// at the longest answer, taken from UTF-8 as code page 437; and each line
// taken as the one value its question asks for.

#include "configure/typed_answer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace tsc::configure {
namespace {

// For a refused line, value is never compared, so the number in such a row, like the 1 beside
// "1,2", sets no expectation.
struct NumberCase {
  std::string line;
  double value;
  bool accepted;
};

TEST(TypedAnswer, NumbersTakeOneValueAndNothingAfterIt) {
  // An empty or blank line is accepted as 0, while text that is no number is refused. "&o10" is
  // octal, hence 8, and "-2.5E1" is -25. "3" passes although the menu offers 1 to 2, so the range
  // is not this parser's concern.
  const NumberCase cases[] = {
      {"1", 1, true},        {"1.0", 1, true},        {"&H1", 1, true},    {"&o10", 8, true},
      {"  +2  \t", 2, true}, {"\t-2.5E1", -25, true}, {"0.1E1", 1, true},  {"", 0, true},
      {"   ", 0, true},      {"3", 3, true},          {"x", 0, false},     {"1,2", 1, false},
      {"1 2", 1, false},     {"1x", 1, false},        {"\"1\"", 0, false},
  };
  for (const NumberCase& c : cases) {
    NumberAnswer a = parse_number_answer(c.line);
    EXPECT_EQ(a.accepted, c.accepted) << "[" << c.line << "]";
    if (a.accepted) {
      EXPECT_EQ(a.value, c.value) << "[" << c.line << "]";
    }
  }
}

struct TextCase {
  std::string line;
  std::string value;
  bool accepted;
};

TEST(TypedAnswer, TextsTakeOneValueQuotesProtectCommasAndBlanks) {
  // A quote protects only when it comes first after the blanks: in the Joe's row the quotes are
  // plain characters. Unquoted text loses its trailing spaces but keeps a trailing tab. After a
  // closing quote only blanks may follow, and a missing one makes the text run to the end, spaces
  // included.
  const TextCase cases[] = {
      {"Open 24 hours a day", "Open 24 hours a day", true},
      {"Welcome, all", "", false},
      {"\"Welcome, all\"", "Welcome, all", true},
      {"Welcome,", "", false},
      {"   \tD:\\BBS   ", "D:\\BBS", true},
      {"\"   indented\"", "   indented", true},
      {"  \"  indented\"  \t", "  indented", true},
      {"\"open quote, to the end  ", "open quote, to the end  ", true},
      {"\"quoted\" more", "", false},
      {"Joe's \"Best\" BBS", "Joe's \"Best\" BBS", true},
      {"tab kept\t", "tab kept\t", true},
      {"", "", true},
      {"    ", "", true},
  };
  for (const TextCase& c : cases) {
    TextAnswer a = parse_text_answer(c.line);
    EXPECT_EQ(a.accepted, c.accepted) << "[" << c.line << "]";
    if (a.accepted) {
      EXPECT_EQ(a.value, c.value) << "[" << c.line << "]";
    }
  }
}

// Every line read from the bytes until the end of the input.
std::vector<std::string> lines_of(const std::string& bytes, bool typed_in_utf8 = false) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // All bytes go in before anything reads, so the input must fit the pipe's buffer or this write
  // would block forever.
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // With the writing end closed, the reader meets the end of input after the last byte instead of
  // waiting for more.
  close(fds[1]);
  AnswerInput input(fds[0], false, typed_in_utf8);
  std::vector<std::string> lines;
  // The bound turns a reader that never reports the end into a failed comparison rather than a
  // hanging test.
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
  // CR LF counts as one end, so no empty line appears between "1" and "2"; the last CR LF ends an
  // empty line of its own.
  EXPECT_EQ(lines_of("1\r\n2\r3\n\r\n"), (Lines{"1", "2", "3", ""}));
}

TEST(AnswerInput, ALongLineGivesItsFirst255CharactersAndTheRestIsNotTaken) {
  std::string exact(kMaxAnswerLength, 'a');
  std::string longer = std::string(kMaxAnswerLength, 'b') + "overflow";
  // The exact line checks that its LF is still consumed at the limit and leaves no empty line
  // behind; the longer one, that "overflow" does not turn up as the next answer.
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
  // 260 characters make 520 bytes, so a limit counted in bytes would stop after 127 whole
  // characters instead of 255.
  for (std::size_t i = 0; i < kMaxAnswerLength + 5; ++i) accents += "\u00e9";
  std::vector<std::string> lines = lines_of(accents + "\nnext\n", true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(kMaxAnswerLength, '\x82'));
  EXPECT_EQ(lines[1], "next");
}

}  // namespace
}  // namespace tsc::configure
