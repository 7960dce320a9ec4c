#include "generator/text_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tsc::generator {
namespace {

// Where a plain search finds the text within bytes[0, size).
std::size_t plainly_found(const std::string& bytes, std::size_t size, std::string_view text) {
  if (text.empty()) return kTextNotFound;
  const std::size_t at = std::string_view(bytes.data(), size).find(text);
  return at == std::string_view::npos ? kTextNotFound : at;
}

const LogText kTexts[] = {
    LogText("12/21/26", 2, 5),  // a run date, by its slashes
    " bps",
    "DROPPING CARRIER",
    "Comment to sysop",
    "] -",
    "on locally ",
    "x",
    "ab",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",  // longer than a vector
};

// Both ways of searching, every text at once and each alone, against the
// plain search, on `bytes` (whose room past `size` is readable).
void expect_found_as_plainly(const std::string& bytes, std::size_t size, const char* what) {
  constexpr std::size_t kCount = sizeof kTexts / sizeof kTexts[0];
  std::size_t sizes[kCount], chosen[kCount], portable[kCount];
  for (std::size_t k = 0; k < kCount; ++k) sizes[k] = size;
  find_texts(bytes.data(), bytes.size(), kTexts, sizes, kCount, chosen);
  find_texts_portably(bytes.data(), bytes.size(), kTexts, sizes, kCount, portable);
  for (std::size_t k = 0; k < kCount; ++k) {
    const std::size_t expected = plainly_found(bytes, size, kTexts[k].text);
    EXPECT_EQ(chosen[k], expected) << what << ", text '" << kTexts[k].text << "', size " << size;
    EXPECT_EQ(portable[k], expected) << what << ", text '" << kTexts[k].text << "', size " << size;
    EXPECT_EQ(find_text(bytes.data(), size, bytes.size(), kTexts[k]), expected) << what;
  }
}

TEST(TextSearch, EveryWayFindsTheLeftmostPlaceAsAPlainSearchDoes) {
  // Bytes drawn from the texts' own, so that near misses abound: anchors
  // without the rest, texts cut by the end, several matches in one run.
  const std::string alphabet = "12/6 bpsDROPINGCAMt-]oncaly\rx";
  std::mt19937 random(2026);
  for (int round = 0; round < 4000; ++round) {
    const std::size_t size = random() % 600;
    std::string bytes(size + kSearchSlack, ' ');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    // Now and then a whole text planted, some running past the end.
    if (round % 3 == 0) {
      const std::string_view text = kTexts[random() % (sizeof kTexts / sizeof kTexts[0])].text;
      const std::size_t at = random() % (size + 1);
      bytes.replace(at, std::min(text.size(), bytes.size() - at),
                    text.substr(0, bytes.size() - at));
    }
    expect_found_as_plainly(bytes, size, "random bytes");
  }
}

TEST(TextSearch, TextsAtTheEdgesOfALongBlock) {
  const std::size_t block = 256 * 1024;
  struct Edge {
    const char* what;
    std::size_t at;
  };
  const Edge edges[] = {
      {"at the start", 0},
      {"at a vector's last place", 31},
      {"across two vectors", 60},
      {"ending at the block's end", block - 8},
      {"running past the block's end", block - 4},
      {"in the room past the end only", block + 2},
  };
  for (const Edge& edge : edges) {
    std::string bytes(block + kSearchSlack, ' ');
    bytes.replace(edge.at, 8, std::string_view("12/21/26").substr(0, bytes.size() - edge.at));
    expect_found_as_plainly(bytes, block, edge.what);
  }
}

}  // namespace
}  // namespace tsc::generator
