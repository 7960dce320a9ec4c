#include "configure/typed_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace tsc::configure {
namespace {

struct NumberCase {
  std::string line;
  double value;
  bool accepted;
};

TEST(TypedAnswer, NumbersTakeOneValueAndNothingAfterIt) {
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

}  // namespace
}  // namespace tsc::configure
