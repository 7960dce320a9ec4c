// The shipped manual's sections in the real tsc-doc, started by a shell in a
// tmux window of 80 x 25: the menu that M opens, a jump to every section by
// typing the start of its name, saving one section with T, and a local search
// that stays inside the section being read. What the viewer must show is taken
// from the manual's source, not from the store built out of it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "manual/manual_source_reader.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"
#include "support/wait_until.h"
#include "viewer/support/tsc_doc_session.h"

namespace tsc::test {
namespace {

using namespace std::chrono_literals;

// The shipped manual's left margin (#margin in its source).
constexpr int kMargin = 2;

TmuxSession viewer_session(const TempDir& dir) {
  return TmuxSession("\"" + bin_path("tsc-doc") + "\"", dir.path(), 80, 25, "tmux-256color",
                     {"LANG=C.UTF-8"});
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string trimmed_right(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Cells [col, col + width) of a row (1-based), as text.
std::string cells(const Screen& s, int row, int col, int width) {
  std::string text;
  for (int c = col; c < col + width; ++c) text += s.at(c - 1, row - 1).ch;
  return text;
}

// The screen once `ready` holds for it, captured again and again for up to
// 10 s: a screen is written in more than one piece, and a test that looked at
// the first piece would see half of it. The last capture either way, so the
// checks after it say what was there.
Screen screen_when(TmuxSession& t, const std::function<bool(const Screen&)>& ready) {
  Screen s;
  wait_until(10, [&] {
    s = t.capture();
    return ready(s);
  });
  return s;
}

std::string line_number(int n) {
  const std::string text = std::to_string(n);
  return " Line: " + std::string(5 - text.size(), ' ') + text;
}

// Where the menu puts entry k (1..n) of n names of width w: its row and left
// column, by the one-, two- and three-column layouts.
struct Place {
  int row;
  int col;
};

Place menu_place(int k, int n, int w) {
  if (n <= 15) {
    const int y0 = 13 - n / 2 - (n < 9 ? 1 : 0);
    return {y0 + k, 41 - w / 2};
  }
  if (n <= 30) {
    const int c1 = n - n / 2;
    const int y0 = 13 - c1 / 2;
    if (k <= c1) return {y0 + k, 21 - w / 2};
    return {y0 + k - c1, 61 - w / 2};
  }
  const int c1 = n / 3 + (n % 3 != 0 ? 1 : 0);
  const int rest = n - c1;
  const int c12 = c1 + rest - rest / 2;
  const int y0 = 13 - c1 / 2;
  if (k <= c1) return {y0 + k, 17 - w / 2};
  if (k <= c12) return {y0 + k - c1, 41 - w / 2};
  return {y0 + k - c12, 65 - w / 2};
}

// The section the menu selects for a typed text: the longest match of at
// least one leading character, case-blind, the first entry on a tie.
int menu_choice(const std::vector<std::string>& names, const std::string& typed) {
  int best = 0;
  std::size_t best_count = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::size_t count = 0;
    while (count < typed.size() && count < names[i].size() &&
           upper(typed.substr(count, 1)) == upper(names[i].substr(count, 1))) {
      ++count;
    }
    if (count > best_count) {
      best_count = count;
      best = static_cast<int>(i) + 1;
    }
  }
  return best;
}

// The shortest start of section k's name that selects it; empty when none of
// at most 20 characters does.
std::string shortest_start(const std::vector<std::string>& names, int k) {
  const std::string& name = names[k - 1];
  for (std::size_t length = 1; length <= 20 && length <= name.size(); ++length) {
    const std::string typed = name.substr(0, length);
    if (menu_choice(names, typed) == k) return typed;
  }
  return "";
}

bool typeable(const std::string& text) {
  for (char c : text) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    if (!ok) return false;
  }
  return true;
}

std::vector<std::string> names_of(const ManualSource& manual) {
  std::vector<std::string> names;
  for (const SourceSection& section : manual.sections) names.push_back(section.name);
  return names;
}

// What a text row shows for a manual line: the margin, then the line.
std::string text_row(const std::string& line) {
  std::string row = std::string(kMargin, ' ') + line;
  row.resize(80, ' ');
  return row;
}

// From the pager: M, the start of the section's name, Enter; waits until the
// status line shows the section's first line.
void jump_to(TmuxSession& t, const ManualSource& manual, int k) {
  const std::vector<std::string> names = names_of(manual);
  t.send_keys({"m"});
  ASSERT_TRUE(t.wait_for_text(kMenuHint));
  t.send_text(shortest_start(names, k));
  t.send_keys({"Enter"});
  if (t.wait_for_text(line_number(manual.sections[k - 1].first_line))) return;
  // A tsc-doc built from another manual than the source shows it here.
  std::string screen;
  for (const std::string& row : t.capture_text()) screen += "|" + row + "|\n";
  FAIL() << "section " << k << " not on the first text row; the screen:\n" << screen;
}

TEST(TscDocSections, MOpensTheMenuWithEverySectionInItsLayout) {
  TSC_SKIP_WITHOUT("tmux");
  const ManualSource manual = read_manual_source(shipped_manual_path());
  const std::vector<std::string> names = names_of(manual);
  const int n = static_cast<int>(names.size());
  ASSERT_GE(n, 2);
  std::size_t width = 0;
  for (const std::string& name : names) width = std::max(width, trimmed_right(name).size());
  const int w = static_cast<int>(n >= 31 && width > 22 ? 22 : width);

  TempDir dir;
  TmuxSession t = viewer_session(dir);
  ASSERT_TRUE(leave_start_menu(t));
  t.send_keys({"m"});
  ASSERT_TRUE(t.wait_for_text(kMenuHint));
  const Place last = menu_place(n, n, w);
  std::string last_shown = trimmed_right(names[n - 1]).substr(0, w);
  last_shown.resize(w, ' ');
  const Screen s = screen_when(t, [&](const Screen& now) {
    return cells(now, last.row, last.col, w) == last_shown &&
           now.row_text(23).find(kMenuHint) != std::string::npos;
  });
  std::vector<bool> entry_row(26, false);
  for (int k = 1; k <= n; ++k) {
    const Place at = menu_place(k, n, w);
    std::string shown = trimmed_right(names[k - 1]).substr(0, w);
    shown.resize(w, ' ');
    EXPECT_EQ(cells(s, at.row, at.col, w), shown) << "entry " << k << " on row " << at.row;
    entry_row[at.row] = true;
  }
  // Inside the frame, the rows without an entry hold no name.
  const Place first = menu_place(1, n, w);
  for (int row = 4; row <= 23; ++row) {
    if (entry_row[row]) continue;
    EXPECT_EQ(cells(s, row, first.col, w), std::string(w, ' ')) << "row " << row;
  }
  EXPECT_EQ(cells(s, 24, 18, static_cast<int>(kMenuHint.size())), kMenuHint);
  t.send_keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text(line_number(1)));
  t.send_keys({"q"});
  ASSERT_TRUE(t.wait_for_exit());
}

TEST(TscDocSections, TypingTheStartOfANamePutsTheSectionOnTheFirstTextRow) {
  TSC_SKIP_WITHOUT("tmux");
  const ManualSource manual = read_manual_source(shipped_manual_path());
  const std::vector<std::string> names = names_of(manual);
  TempDir dir;
  TmuxSession t = viewer_session(dir);
  ASSERT_TRUE(leave_start_menu(t));
  // Every section, the last first, so that each jump moves the view.
  for (int k = static_cast<int>(names.size()); k >= 1; --k) {
    SCOPED_TRACE(names[k - 1]);
    const std::string typed = shortest_start(names, k);
    ASSERT_FALSE(typed.empty()) << "no start of 20 characters or less selects it";
    ASSERT_TRUE(typeable(typed)) << "the menu takes only letters, digits and blanks: " << typed;
    jump_to(t, manual, k);
    const SourceSection& section = manual.sections[k - 1];
    const std::string first_row = text_row(section.lines.at(0));
    const Screen s =
        screen_when(t, [&](const Screen& now) { return now.row_text(1) == first_row; });
    EXPECT_EQ(s.row_text(1), first_row);
    EXPECT_NE(s.row_text(0).find("\u00a7-" + names[k - 1]), std::string::npos) << s.row_text(0);
  }
  t.send_keys({"q"});
  ASSERT_TRUE(t.wait_for_exit());
}

// What T with scope S writes for a section: two empty lines, then each line
// after the margin, with DOS line ends.
std::string saved_section(const SourceSection& section) {
  std::string out = "\r\n\r\n";
  for (const std::string& line : section.lines) out += std::string(kMargin, ' ') + line + "\r\n";
  return out;
}

TEST(TscDocSections, TWithScopeSSavesExactlyTheSectionsLines) {
  TSC_SKIP_WITHOUT("tmux");
  const ManualSource manual = read_manual_source(shipped_manual_path());
  const int n = static_cast<int>(manual.sections.size());
  TempDir dir;
  TmuxSession t = viewer_session(dir);
  ASSERT_TRUE(leave_start_menu(t));
  // The first section, one in the middle and the last, which runs to the end.
  for (const int k : {1, n / 2 + 1, n}) {
    const SourceSection& section = manual.sections[k - 1];
    SCOPED_TRACE(section.name);
    jump_to(t, manual, k);
    const std::string name = "section" + std::to_string(k) + ".txt";
    t.send_keys({"t"});
    ASSERT_TRUE(
        t.wait_for_text("<W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S"));
    t.send_keys({"s"});
    ASSERT_TRUE(t.wait_for_text(" Filename to send to: "));
    t.send_text(name);
    t.send_keys({"Enter"});
    const std::string expected = saved_section(section);
    EXPECT_EQ(wait_for_file(dir.file(name), expected), expected);
    ASSERT_TRUE(t.wait_for_text("<Q>uit"));
  }
  t.send_keys({"q"});
  ASSERT_TRUE(t.wait_for_exit());
}

// The first line from `from` on that holds the word, case-blind; 0 for none.
int first_line_with(const ManualSource& manual, const std::string& word, int from, int to) {
  for (int n = from; n <= to; ++n) {
    if (upper(manual.lines[n - 1]).find(upper(word)) != std::string::npos) return n;
  }
  return 0;
}

void search(TmuxSession& t, const std::string& word, const std::string& mode) {
  t.send_keys({"f"});
  ASSERT_TRUE(t.wait_for_text(" Text to find: "));
  t.send_text(word);
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text(" <G>lobal or <L>ocal search? "));
  t.send_keys({mode});
}

TEST(TscDocSections, ALocalSearchFindsAWordOnlyInsideTheCurrentSection) {
  TSC_SKIP_WITHOUT("tmux");
  const ManualSource manual = read_manual_source(shipped_manual_path());
  const int n = static_cast<int>(manual.sections.size());
  const int all = static_cast<int>(manual.lines.size());
  const SourceSection& messages = section_named(manual, "Messages and what to do");
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    if (manual.sections[i - 1].name == messages.name) k = i;
  }
  ASSERT_GT(k, 1);
  const int first = messages.first_line;
  const int last = first + static_cast<int>(messages.lines.size()) - 1;
  // A word found before the section and in it, and one found only outside it.
  const std::string inside = "ACTIVITY.1";
  const int global_hit = first_line_with(manual, inside, 1, all);
  const int local_hit = first_line_with(manual, inside, first, last);
  ASSERT_GT(global_hit, 0);
  ASSERT_LT(global_hit, first);
  ASSERT_GE(local_hit, first);
  const std::string outside = "inotifywait";
  ASSERT_EQ(first_line_with(manual, outside, first, last), 0);
  ASSERT_GT(first_line_with(manual, outside, 1, all), 0);

  TempDir dir;
  TmuxSession t = viewer_session(dir);
  ASSERT_TRUE(leave_start_menu(t));
  jump_to(t, manual, k);

  // Not in the section: the search says so and the view stays.
  search(t, outside, "l");
  ASSERT_TRUE(t.wait_for_text("- Local search unsuccessful -"));
  ASSERT_TRUE(t.wait_for_text("<Q>uit"));
  EXPECT_TRUE(t.wait_for_text(line_number(first)));

  // In the section: its own first hit, ten lines of context above it.
  search(t, inside, "l");
  const int top = local_hit > 10 ? local_hit - 10 : 1;
  // The view moves, so that the wait below sees the search done.
  ASSERT_NE(top, first);
  ASSERT_TRUE(t.wait_for_text(line_number(top)));
  const int row = local_hit - top + 2;
  const std::size_t at = upper(manual.lines[local_hit - 1]).find(upper(inside));
  const int from = kMargin + static_cast<int>(at) + 1;
  const Screen s = screen_when(t, [&](const Screen& now) {
    const ScreenCell& c = now.at(from - 1, row - 1);
    return c.fg == 0 && c.bg == 6;
  });
  EXPECT_EQ(s.row_text(row - 1), text_row(manual.lines[local_hit - 1]));
  for (int col = 1; col <= 80; ++col) {
    const bool marked = col >= from && col < from + static_cast<int>(inside.size());
    const ScreenCell& c = s.at(col - 1, row - 1);
    EXPECT_EQ(c.fg == 0 && c.bg == 6, marked) << "column " << col;
  }

  // The same word searched globally goes to its first line in the manual.
  search(t, inside, "g");
  const int global_top = global_hit > 10 ? global_hit - 10 : 1;
  EXPECT_TRUE(t.wait_for_text(line_number(global_top)));
  t.send_keys({"q"});
  ASSERT_TRUE(t.wait_for_exit());
}

}  // namespace
}  // namespace tsc::test
