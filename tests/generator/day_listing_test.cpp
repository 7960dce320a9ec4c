#include "generator/day_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tsc::generator {
namespace {

// A call whose texts and figures all differ with `i`.
CallRecord call_number(int i) {
  CallRecord call;
  call.in_call = true;
  call.start_time = "1" + std::to_string(i % 10) + ":0" + std::to_string(i % 7);
  call.user_name = std::string(5 + i % 40, static_cast<char>('a' + i % 26));
  call.place = std::string(i % 26, 'p');
  call.speed_cell = i % 3 ? "@0D@ 2400 " : "     ";
  call.logged_speed = i % 3 ? "2400" : std::to_string(100000 + i);
  call.mark = i % 2 ? " " : "@0A@N@8B@";
  call.counts.minutes = static_cast<float>(i) / 2;
  call.counts.messages = static_cast<float>(i % 5);
  call.counts.downloads = static_cast<float>(i % 9);
  call.letters.end_flag = "NXE"[i % 3];
  call.letters.paged_flag = i % 4 ? ' ' : 'P';
  call.letters.comment_flag = i % 5 ? ' ' : 'C';
  return call;
}

CallSource source_number(int i) {
  return {static_cast<std::uint64_t>(i) * 1000003, i % 4, static_cast<std::uint32_t>(1 + i % 3)};
}

// Every field a kept call keeps, as one text.
std::string shown(const CallRecord& c, const CallSource& source) {
  return c.start_time + "|" + c.user_name.substr(0, 26) + "|" + c.place + "|" + c.speed_cell + "|" +
         c.logged_speed + "|" + c.mark + "|" + std::to_string(c.counts.minutes) + "|" +
         std::to_string(c.counts.messages) + "|" + std::to_string(c.counts.downloads) + "|" +
         c.letters.end_flag + c.letters.paged_flag + c.letters.comment_flag + "|" +
         std::to_string(source.node) + "|" + std::to_string(source.seq) + "|" +
         std::to_string(source.calls);
}

std::vector<std::string> popped(KeptCalls& kept) {
  std::vector<std::string> calls;
  CallRecord call;
  CallSource source;
  while (kept.pop(call, source)) calls.push_back(shown(call, source));
  return calls;
}

TEST(KeptCalls, NoneForALimitOfZero) {
  KeptCalls kept(0);
  kept.push(call_number(1), source_number(1));
  EXPECT_TRUE(popped(kept).empty());
}

// Far more calls than one block holds, kept and dropped across the blocks,
// come back whole and in their order.
TEST(KeptCalls, KeepsTheLastCallsWholeAndInTheirOrder) {
  for (std::size_t limit : {std::size_t{1}, std::size_t{3}, std::size_t{700}, std::size_t{5000}}) {
    KeptCalls kept(limit);
    const int pushed = 3000;
    for (int i = 0; i < pushed; ++i) kept.push(call_number(i), source_number(i));
    std::size_t want = std::min<std::size_t>(limit, pushed);
    EXPECT_EQ(kept.size(), want);
    std::vector<std::string> calls = popped(kept);
    ASSERT_EQ(calls.size(), want) << limit;
    for (std::size_t k = 0; k < want; ++k) {
      int i = static_cast<int>(pushed - want + k);
      EXPECT_EQ(calls[k], shown(call_number(i), source_number(i))) << limit;
    }
    EXPECT_EQ(kept.size(), 0u);
  }
}

// --hide's patterns at their edges; the name is as the row shows it.
TEST(HidePattern, MatchesTheWholeNameByTheShellsRules) {
  struct {
    const char* pattern;
    const char* name;
    bool hides;
  } cases[] = {
      {"sysop", "SYSOP", true},   // a plain name in any case
      {"sysop ", "SYSOP", true},  // blanks at its end do not count
      {"SYS", "SYSOP", false},    // nor does a part of the name
      {"s*", "SYSOP", true},
      {"*P", "SYSOP", true},
      {"*Y*O*", "SYSOP", true},
      {"S*X", "SYSOP", false},
      {"S**P", "SYSOP", true},
      {"?", "", false},
      {"*", "", true},
      {"S?SOP", "SYSOP", true},
      {"S?OP", "SYSOP", false},
      {"[R-T]YSOP", "SYSOP", true},
      {"[!R-T]*", "SYSOP", false},
      {"[^A]*", "SYSOP", true},
      {"[]A]*", "]X", true},
      {"[]A]*", "AX", true},
      {"[!]]*", "]X", false},
      {"[Z-A]*", "SYSOP", false},
      {"[a", "[A", true},
      {"*[", "SYSOP[", true},
      {"A\\B", "A\\B", true},  // no escapes: a backslash is itself
      {"*@*", "A B", true},    // "@" shows as a blank, in names and patterns
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},  // cut as a name
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1*", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hide_pattern_matches(c.pattern, c.name), c.hides) << c.pattern << " / " << c.name;
  }
}

}  // namespace
}  // namespace tsc::generator
