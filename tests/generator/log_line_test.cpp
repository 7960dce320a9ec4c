/*
 * Checks how the bytes of a log become lines of fixed width, and how times and positions are read
 * from their columns. The bytes go through a ByteReader, over memory or over a file, into a
 * LogLineReader, and lines_of drains it into plain strings. The file test takes the reading from
 * memory as its measure, so it relies on the cases before it.
 */
#include "generator/log_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shared/dos_file.h"
#include "support/temp_dir.h"

namespace tsc::generator {
namespace {

// The lines of a log as the reader gives them, blanks at the end taken off
// again (every line comes filled up to 120 columns).
std::vector<std::string> lines_of(ByteReader& bytes) {
  // The end is asked for before each read, so an empty log gives no line at all. Blanks that end a
  // line in the log go with the filling.
  LogLineReader log(bytes);
  std::vector<std::string> lines;
  while (!log.at_end()) {
    std::string_view line = log.read_line().columns;
    EXPECT_EQ(line.size(), kLineColumns);
    // A line of blanks only has no last character to find and becomes an empty string.
    std::size_t end = line.find_last_not_of(' ');
    lines.emplace_back(line.substr(0, end == std::string_view::npos ? 0 : end + 1));
  }
  return lines;
}

std::vector<std::string> lines_of(std::string_view text) {
  ByteReader bytes(text);
  return lines_of(bytes);
}

struct ReaderCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(LogLineReader, SplitsTheLogIntoLinesAsTheBoardWritesThem) {
  using namespace std::string_literals;
  // Cases with a NUL need the "s" suffix, since a plain literal would end at the NUL. Right after
  // a kept LF a CR is an ordinary character: in "a\n\r\n\rb\r\n" only the CR after "b" ends the
  // line.
  const std::vector<ReaderCase> cases = {
      {"CR alone ends a line", "one\rtwo\r", {"one", "two"}},
      {"CR LF ends a line", "one\r\ntwo\r\n", {"one", "two"}},
      {"an LF alone is a character", "one\ntwo\r\n", {"one\ntwo"}},
      {"LF-only lines make one line", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"CR LF LF: the second LF opens the next line", "one\r\n\ntwo\r\n", {"one", "\ntwo"}},
      {"a CR after a kept LF is kept", "one\n\rtwo\r\n", {"one\n\rtwo"}},
      {"LF CR LF CR all kept", "a\n\r\n\rb\r\n", {"a\n\r\n\rb"}},
      {"a NUL between LF and CR lets the CR end the line", "a\n\0\rb\r\n"s, {"a\n", "b"}},
      {"NUL bytes are dropped", "o\0n\0e\r\n"s, {"one"}},
      {"0x1A ends the data", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"0x1A right after a line end", "one\r\n\x1Atwo\r\n", {"one"}},
      {"a last line without CR", "one\r\ntwo", {"one", "two"}},
      {"an empty line", "\r\n\r\n", {"", ""}},
      {"an empty file", "", {}},
      {"a line longer than 120 columns is cut",
       std::string(119, 'x') + "yz\r\nnext\r\n",
       {std::string(119, 'x') + "y", "next"}},
  };
  for (const ReaderCase& c : cases) {
    EXPECT_EQ(lines_of(c.bytes), c.lines) << c.what;
  }
}

TEST(LogLineReader, AShortLineIsFilledWithBlanksTo120Columns) {
  ByteReader bytes(std::string_view("ab\r\n"));
  LogLineReader log(bytes);
  EXPECT_EQ(log.read_line().columns, "ab" + std::string(118, ' '));
  EXPECT_TRUE(log.at_end());
}

// The file is read in large blocks; a line end, a kept LF and CR, or a long
// line that straddles the edge of a block reads as it does from memory.
TEST(LogLineReader, LinesReadTheSameAcrossTheBlocksOfAFile) {
  test::TempDir dir;
  constexpr std::size_t kBlock = 256 * 1024;
  const std::vector<std::string> edges = {"\r\n", "\n\r", "\r\r\n", std::string(300, 'L') + "\r\n"};
  for (const std::string& edge : edges) {
    for (std::size_t before = 1; before <= 2; ++before) {
      std::string text;
      while (text.size() < kBlock - 200) text += "14:05 filler line of the log\r\n";
      // The loop stops 171 to 200 bytes short of the block, so this length cannot fall below zero.
      // With `before` at 1, the CR of "\r\n" is the last byte of the block and its LF the first of
      // the next.
      text += std::string(kBlock - before - text.size(), 'p');
      text += edge + "after\r\n" + edge;
      dir.write("ACTIVITY.1", text);
      InputFile file(dir.file("ACTIVITY.1"));
      ByteReader from_file(file);
      EXPECT_EQ(lines_of(from_file), lines_of(text)) << before << " before the edge";
    }
  }
}

std::string padded(std::string line) {
  line.resize(kLineColumns, ' ');
  return line;
}

TEST(LogColumns, ReadsTheTwoColumnNumbersOfATime) {
  struct {
    const char* columns;
    float value;
  } cases[] = {{"14", 14}, {"09", 9}, {"7:", 7},  {"  ", 0},    {" 5", 5},
               {"5 ", 5},  {"ab", 0}, {"-3", -3}, {".5", 0.5f}, {"+2", 2}};
  for (const auto& c : cases) {
    // Columns count from 1. Reading stops at the first character that does not fit a number, so
    // "7:" is 7, and text without a number is 0.
    EXPECT_EQ(two_column_value(padded(c.columns), 1), c.value) << c.columns;
  }
  EXPECT_EQ(minute_of_line(padded("23:59 x")), 23 * 60 + 59);
  // Positions count from 1 as well, which leaves 0 for "not found".
  EXPECT_EQ(position_of(std::string_view("abcabc"), "ca"), 3u);
  EXPECT_EQ(position_of(std::string_view("a/b/c/b"), "c/b"), 5u);  // found by its "/"
  EXPECT_EQ(position_of(std::string_view("abc"), "x"), 0u);
  // Asking for more columns than there are gives what is left, and starting past the end gives
  // nothing.
  EXPECT_EQ(take_columns("abc", 3, 5), "c");
  EXPECT_EQ(take_columns("abc", 4, 5), "");
}

}  // namespace
}  // namespace tsc::generator
