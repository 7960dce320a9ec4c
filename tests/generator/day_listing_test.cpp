#include "generator/day_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tsc::generator {
namespace {

std::vector<std::string> popped(KeptRows& kept) {
  std::vector<std::string> lines;
  std::string_view row, json;
  while (kept.pop(row, json)) lines.push_back(std::string(row) + "|" + std::string(json));
  return lines;
}

TEST(KeptRows, KeepsTheLastCallsInTheirOrder) {
  KeptRows kept(3);
  for (int i = 1; i <= 5; ++i) kept.push("row " + std::to_string(i), i % 2 ? "" : "{}");
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_EQ(popped(kept), (std::vector<std::string>{"row 3|", "row 4|{}", "row 5|"}));
  EXPECT_EQ(kept.size(), 0u);
}

TEST(KeptRows, NoneForALimitOfZero) {
  KeptRows kept(0);
  kept.push("row", "{}");
  EXPECT_TRUE(popped(kept).empty());
}

// Far more lines than one block holds, kept and dropped across the blocks.
TEST(KeptRows, LinesAcrossManyBlocksComeBackWhole) {
  for (std::size_t limit : {std::size_t{1}, std::size_t{700}, std::size_t{5000}}) {
    KeptRows kept(limit);
    const int pushed = 3000;
    for (int i = 0; i < pushed; ++i) {
      kept.push(std::string(100 + i % 50, static_cast<char>('a' + i % 26)), std::to_string(i));
    }
    std::vector<std::string> lines = popped(kept);
    std::size_t want = std::min<std::size_t>(limit, pushed);
    ASSERT_EQ(lines.size(), want) << limit;
    for (std::size_t k = 0; k < want; ++k) {
      int i = static_cast<int>(pushed - want + k);
      EXPECT_EQ(lines[k], std::string(100 + i % 50, static_cast<char>('a' + i % 26)) + "|" +
                              std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace tsc::generator
