/*
 * Checks the question that decides which lines are printed or saved. Each case builds a bench from
 * a source and a top line, scripts the answer, calls ask_output_scope and reads the range back
 * from the context. Further tests check that Esc returns false and keeps the old range, and that
 * the question only borrows row 25 of the pager screen.
 */
#include "viewer/output_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/output_test_bench.h"
#include "viewer/screen/keyboard.h"
#include "viewer/support/screen_test.h"

namespace tsc::viewer {
namespace {

using test::OutputBench;

// The default answer S is the last character but one, so with columns counted from 1 it stands in
// column size() - 1.
constexpr std::string_view kQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";

// 40 lines in sections starting at lines 10 and 30.
std::string sectioned_manual() {
  // The #start lines take no line number: 9 + 20 + 11 = 40, with sections at 10 to 29 and 30 to
  // 40.
  return "#blank 9\n#start\n#blank 20\n#start\n#blank 11\n";
}

struct ScopeCase {
  const char* what;
  std::string source;
  // Decides which section or screen is meant by the answer.
  std::uint16_t top_line;
  std::vector<Key> keys;
  // Both ends are included, counted from 1.
  LineRange expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ScopeCase& c, std::ostream* os) {
  *os << c.what;
}

class ScopeAnswer : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(ScopeAnswer, SetsTheLineRange) {
  const ScopeCase& c = GetParam();
  OutputBench b(c.source, c.top_line);
  b.platform.add(c.keys);
  ASSERT_TRUE(ask_output_scope(b.ctx));
  EXPECT_EQ(b.ctx.line_range.first, c.expected.first);
  EXPECT_EQ(b.ctx.line_range.last, c.expected.last);
  EXPECT_TRUE(b.ctx.line_range_set);
  // Shows that the last key was the one that answered, and that those before it were passed over.
  EXPECT_EQ(b.platform.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, ScopeAnswer,
    ::testing::Values(
        ScopeCase{"whole", sectioned_manual(), 12, {ordinary('W')}, {1, 40}},
        ScopeCase{"section, lower case", sectioned_manual(), 12, {ordinary('s')}, {10, 29}},
        ScopeCase{"Enter is the section", sectioned_manual(), 35, {ordinary(kKeyEnter)}, {30, 40}},
        ScopeCase{
            "preamble prints with section 1", sectioned_manual(), 3, {ordinary('S')}, {10, 29}},
        ScopeCase{"screen", sectioned_manual(), 5, {ordinary('c')}, {5, 27}},
        ScopeCase{"screen cut to the manual", sectioned_manual(), 30, {ordinary('C')}, {30, 40}},
        ScopeCase{
            "section without sections is the whole", "#blank 7\n", 4, {ordinary('S')}, {1, 7}},
        ScopeCase{"other keys wait",
                  sectioned_manual(),
                  12,
                  {ordinary('x'), extended('W'), ordinary(' '), ordinary('w')},
                  {1, 40}}),
    [](const auto& info) {
      std::string name;
      // GoogleTest allows only letters, digits and underscores here, so "section, lower case"
      // becomes "section__lower_case".
      for (const char ch : std::string(info.param.what)) name += std::isalnum(ch) ? ch : '_';
      return name;
    });

TEST(OutputScope, EscLeavesTheRangeAsItWas) {
  OutputBench b(sectioned_manual(), 12);
  b.ctx.line_range = {2, 3};
  b.platform.add(ordinary(kKeyEsc));
  EXPECT_FALSE(ask_output_scope(b.ctx));
  EXPECT_EQ(b.ctx.line_range.first, 2);
  EXPECT_EQ(b.ctx.line_range.last, 3);
}

TEST(OutputScope, AsksOnRow25WithTheCursorOnTheDefaultAndGivesTheStatusLineBack) {
  OutputBench b(sectioned_manual(), 12);
  b.screen.current_attr = 0x4E;  // whatever was in use before
  // Copied before the question is asked, to compare with the screen afterwards.
  const CellGrid pager = b.screen.grid;
  b.platform.add(ordinary('W'));
  ask_output_scope(b.ctx);

  ASSERT_EQ(b.platform.shown.size(), 1u);
  const CellGrid& asking = b.platform.shown[0];
  EXPECT_EQ(row_text(asking, 25, 1, static_cast<int>(kQuestion.size())), kQuestion);
  EXPECT_EQ(asking.at(1, 25).attr, 0x1F);
  EXPECT_EQ(asking.cursor_row, 25);
  EXPECT_EQ(asking.cursor_col, static_cast<int>(kQuestion.size()) - 1);
  EXPECT_EQ(asking.at(asking.cursor_col, 25).ch, 'S');
  EXPECT_TRUE(asking.cursor_shape.visible());

  EXPECT_EQ(b.screen.grid.cells, pager.cells);
  EXPECT_FALSE(b.screen.grid.cursor_shape.visible());
  EXPECT_EQ(b.screen.current_attr, b.screen.normal_attr);
}

}  // namespace
}  // namespace tsc::viewer
