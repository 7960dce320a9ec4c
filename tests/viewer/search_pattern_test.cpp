// Finding the pattern in one line: the skip-table search and the plain scan
// for one character against the obvious search, and the a..z-only case rule.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "viewer/search.h"

namespace tsc::viewer {
namespace {

std::size_t naive_find(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  const std::size_t at = text.find(pattern);
  return at == std::string_view::npos ? 0 : at + 1;
}

TEST(SearchPattern, Cases) {
  struct Case {
    std::string pattern;
    std::string text;
    std::size_t position;
  };
  const Case cases[] = {
      {"THE", "THE END", 1},
      {"THE", "AT THE END OF THE LINE", 4},
      {"THE", "TH", 0},
      {"THE", "TTHHEE THE", 8},
      {"ABAB", "ABABAB", 1},
      {"ABAB", "AABABB", 2},
      {"AAB", "AAAAAB", 4},
      {"LINE", "A LINE", 3},
      {"X", "ABCX", 4},
      {"X", "", 0},
      {"", "ANYTHING", 0},
      {"A\x82", "A\x90 A\x82", 4},
      {"\x82", "\x90", 0},
      {"A  B", std::string("A") + std::string(8, ' ') + "B", 0},
      {"A  ", std::string("A") + std::string(8, ' ') + "B", 1},
      {"  B", std::string("A") + std::string(8, ' ') + "B", 8},
      {std::string(255, 'Z'), std::string(255, 'Z'), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PatternFinder(c.pattern).find(c.text), c.position)
        << "'" << c.pattern << "' in '" << c.text << "'";
  }
}

// Random lines over a small alphabet, so that near misses and repeats are
// common, against the obvious search: one-character patterns take the plain
// scan, longer ones the skip table.
TEST(SearchPattern, AgreesWithTheObviousSearchOnRandomLines) {
  std::mt19937 random(20240611);
  const std::string alphabet = "AB C\x82\xFF";
  auto random_text = [&](std::size_t max_length) {
    std::uniform_int_distribution<std::size_t> length(0, max_length);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    return text;
  };
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string line = random_text(255);
    std::string pattern = random_text(6);
    if (pattern.empty()) pattern = "A";
    const std::size_t expected = naive_find(line, pattern);
    ASSERT_EQ(PatternFinder(pattern).find(line), expected)
        << "'" << pattern << "' in '" << line << "'";
    if (expected != 0) ++found;
  }
  // Both outcomes were tried often.
  EXPECT_GT(found, 2000);
  EXPECT_LT(found, 18000);
}

TEST(SearchPattern, UpperCasingChangesOnlyAtoZ) {
  std::string text = "the The tHe az AZ @[`{ \x82\x90\xE1";
  upper_in_place(text.data(), text.size());
  EXPECT_EQ(text, "THE THE THE AZ AZ @[`{ \x82\x90\xE1");
}

}  // namespace
}  // namespace tsc::viewer
