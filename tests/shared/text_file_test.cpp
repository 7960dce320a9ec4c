// The text-file rules: items read one at a time up to the end of the data,
// and lines written with CR LF.
#include "shared/text_file.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "shared/run_time_stop.h"
#include "support/temp_dir.h"

namespace tsc {
namespace {

using namespace std::string_literals;

// What a sequence of reads gives: a text, a number, or the end-of-data stop.
struct Text {
  std::string value;
};
struct Number {
  double value;
};
struct PastEnd {};
using Item = std::variant<Text, Number, PastEnd>;

// Names the kind as well as the value, so Text{"0"} and Number{0} compare unequal. std::to_string
// writes six decimals, as in "number -150.000000", so a smaller difference would not show.
std::string describe(const Item& item) {
  if (auto* t = std::get_if<Text>(&item)) return "text \"" + t->value + "\"";
  if (auto* n = std::get_if<Number>(&item)) return "number " + std::to_string(n->value);
  return "past end";
}

// Reads the items in the order the expectation names them; a stop ends the reads.
std::vector<Item> read_as(std::string_view bytes, const std::vector<Item>& expected) {
  ByteReader in(bytes);
  std::vector<Item> got;
  for (const auto& e : expected) {
    try {
      // The bytes do not say which kind an item is, so the expectation picks the call. An expected
      // PastEnd is read as a text; if an item comes instead of the stop, the comparison in the
      // test fails.
      if (std::holds_alternative<Number>(e)) {
        got.push_back(Number{read_number_item(in)});
      } else {
        got.push_back(Text{read_text_item(in)});
      }
    } catch (const RunTimeStop& stop) {
      // EXPECT, since an ASSERT macro returns without a value and cannot stand in a function that
      // returns one.
      EXPECT_EQ(stop.text(), "Input past end of file");
      got.push_back(PastEnd{});
      // An early stop leaves got shorter than expected, which the caller's size check reports.
      break;
    }
  }
  return got;
}

TEST(TextItems, ReadsAsTheBoardsProgramsAlwaysHave) {
  struct Case {
    const char* name;
    // A std::string and not a pointer, because one case holds a NUL byte that would end a C
    // string.
    std::string bytes;
    std::vector<Item> items;
  } cases[] = {
      {"config file",
       "ON\r\n 0 \r\nOpen 24 hours a day\r\n",
       {Text{"ON"}, Number{0}, Text{"Open 24 hours a day"}}},
      {"empty message is an item", "OFF\r\n 0 \r\n\r\n", {Text{"OFF"}, Number{0}, Text{""}}},
      {"two lines only", "OFF\r\n 0 \r\n", {Text{"OFF"}, Number{0}, PastEnd{}}},
      {"last line without CR LF", "ON\r\n 0 \r\nHello", {Text{"ON"}, Number{0}, Text{"Hello"}}},
      {"comma ends an unquoted text", "Welcome, all\r\n", {Text{"Welcome"}, Text{"all"}}},
      {"quotes keep commas and line ends", "\"a,b\r\nc\" , next", {Text{"a,b\r\nc"}, Text{"next"}}},
      {"text after closing quote is left", "\"ab\"cd\r\n", {Text{"ab"}, Text{"cd"}}},
      {"unclosed quote runs to the end", "\"abc", {Text{"abc"}, PastEnd{}}},
      {"leading blanks and tabs dropped", "  \t x y  \r\n", {Text{"x y"}}},
      {"trailing tab kept, trailing blanks dropped", "ON\t \r\n", {Text{"ON\t"}}},
      {"ON followed by blanks", "ON   \r\n", {Text{"ON"}}},
      {"quoted text keeps trailing blanks", "\"  ab  \"\r\n", {Text{"ab  "}}},
      {"NUL and LF inside are dropped", "a\0b\nc\r\nd"s, {Text{"abc"}, Text{"d"}}},
      {"CR after a dropped LF does not end the item", "a\n\rb\r\nc", {Text{"a\rb"}, Text{"c"}}},
      {"0x1A ends the data", "ON\r\n\x1A 0 \r\n", {Text{"ON"}, PastEnd{}}},
      {"0x1A ends a run",
       "ab\x1A"
       "cd",
       {Text{"ab"}, PastEnd{}}},
      {"only blanks is the end", "   ", {PastEnd{}}},
      {"empty file", "", {PastEnd{}}},
      {"number then comma", " 12,34\r\n", {Number{12}, Number{34}}},
      {"number with sign, point and exponent", "-1.5E2 x\r\n", {Number{-150}, Text{"x"}}},
      {"not a number is 0", "abc\r\nnext", {Number{0}, Text{"next"}}},
      {"number run stops at blank", "12 34\r\n", {Number{12}, Number{34}}},
      {"empty line is number 0", "\r\n7", {Number{0}, Number{7}}},
      {"LF only line ends make one text", "OFF\n0\nhi", {Text{"OFF0hi"}, PastEnd{}}},
  };
  for (const auto& c : cases) {
    std::vector<Item> got = read_as(c.bytes, c.items);
    ASSERT_EQ(got.size(), c.items.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(describe(got[i]), describe(c.items[i])) << c.name << ", item " << i + 1;
    }
  }
}

TEST(TextItems, A255ByteMessageIsReadWhole) {
  std::string message(255, 'm');
  std::string file = "OFF\r\n 0 \r\n" + message + "\r\n";
  ByteReader in(file);
  read_text_item(in);
  read_number_item(in);
  EXPECT_EQ(read_text_item(in), message);
}

TEST(NumberPrefix, TypedNumbersWithRadixPrefixes) {
  struct Case {
    const char* text;
    bool radix;
    double value;
    // How many characters the number takes. A radix prefix counts even without digits (&H gives 0
    // and uses 2), and so does a bare exponent letter (1E uses 2); text that does not begin with a
    // number uses 0.
    size_t used;
  } cases[] = {
      {"1", true, 1, 1},      {"1.0", true, 1, 3},    {"&H1", true, 1, 3},   {"&h1F", true, 31, 4},
      {"&O17", true, 15, 4},  {"&H", true, 0, 2},     {"&X1", true, 0, 0},   {"&H1", false, 0, 0},
      {"+2", true, 2, 2},     {"-.5", true, -0.5, 3}, {"1e2", true, 100, 3}, {"1D2", true, 100, 3},
      {"1E", true, 1, 2},     {"x", true, 0, 0},      {"", true, 0, 0},      {".", true, 0, 0},
      {"12abc", true, 12, 2}, {"1,2", true, 1, 1},
  };
  for (const auto& c : cases) {
    // A count no case expects, so a call that leaves it unwritten fails.
    size_t used = 99;
    EXPECT_EQ(parse_number_prefix(c.text, c.radix, &used), c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
}

}  // namespace
}  // namespace tsc

namespace tsc {
namespace {

TEST(TextItems, ALongerItemKeepsItsFirst255BytesAndTheNextItemFollows) {
  // 250 + 5 = 255 bytes, ending in five different letters so that a cut one byte early shows. The
  // two blanks put before it below are dropped, quoted or not, and do not count towards the 255.
  const std::string head = std::string(250, 'a') + "bcdef";
  for (std::size_t extra : {std::size_t{1}, std::size_t{1} << 20}) {
    std::string tail(extra, 'z');
    for (bool quoted : {false, true}) {
      std::string item = "  " + head + tail;
      if (quoted) item = "\"" + item + "\"";
      // 300 sevens are about 7.8e299, inside the range of a double. The bound of 1e250 is a loose
      // one that 255 digits would pass too; it is the 9 read next that shows the whole run was
      // taken.
      const std::string file = item + ",next\r\n" + std::string(300, '7') + "\r\n9\r\n";
      ByteReader in(file);
      EXPECT_EQ(read_text_item(in), head) << extra << (quoted ? " quoted" : "");
      EXPECT_EQ(read_text_item(in), "next");
      // A number item of any length is read past as well.
      EXPECT_EQ(read_number_item(in) > 1e250, true);
      EXPECT_EQ(read_number_item(in), 9);
    }
  }
}

class InDir : public ::testing::Test {
 protected:
  // Declared before inside_, which is built from its path and is destroyed first.
  test::TempDir dir_;
  tsc::test::InDirectory inside_{dir_.path()};
};

using PrintLine = InDir;

TEST_F(PrintLine, WritesTheConfigurationFileByteForByte) {
  {
    OutputFile out("BBSTSC.CFG");
    print_text_line(out, "ON");
    print_number_line(out, 0);
    print_text_line(out, "Open 24 hours a day");
    out.close();
  }
  // ON takes 4 bytes, the number with its blanks 5 and the message 21, CR LF included: 30 in all.
  // The array has no closing NUL, so the length is given to the string.
  const unsigned char expected[] = {0x4F, 0x4E, 0x0D, 0x0A, 0x20, 0x30, 0x20, 0x0D, 0x0A, 0x4F,
                                    0x70, 0x65, 0x6E, 0x20, 0x32, 0x34, 0x20, 0x68, 0x6F, 0x75,
                                    0x72, 0x73, 0x20, 0x61, 0x20, 0x64, 0x61, 0x79, 0x0D, 0x0A};
  EXPECT_EQ(dir_.read("BBSTSC.CFG"), std::string(reinterpret_cast<const char*>(expected), 30));
}

// The first column holds a minus sign or a blank, and one blank follows the digits.
TEST(NumberText, SignColumnDigitsAndOneBlank) {
  EXPECT_EQ(number_text(0), " 0 ");
  EXPECT_EQ(number_text(7), " 7 ");
  EXPECT_EQ(number_text(-3), "-3 ");
  EXPECT_EQ(number_text(130), " 130 ");
  EXPECT_EQ(number_text(1.5), " 1.5 ");
}

}  // namespace
}  // namespace tsc
