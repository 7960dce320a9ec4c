// The pager's keys in a real terminal: paging, a search that marks its hit, the
// quit question, the shell given back afterwards, and no processor used while
// the viewer waits for the reader.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shared/cp437.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"
#include "viewer/screen/keyboard.h"
#include "viewer/store/manual_store.h"
#include "viewer/support/tsc_doc_session.h"

namespace tsc::test {
namespace {

using namespace std::chrono_literals;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The viewer started by a shell that writes a line before it and reports the
// viewer's exit status after it, then stays on; pid.txt holds the viewer's
// process id.
TmuxSession viewer_in_shell(const TempDir& dir) {
  const std::string script =
      "stty -a > before.txt; echo BEFORE-MARKER; sh -c 'echo $$ > pid.txt; exec \"$TSC_DOC\"'; "
      "echo \"status=$?\"; stty -a > after.txt; exec sleep 60";
  return TmuxSession(script, dir.path(), 80, 25, "tmux-256color",
                     {"LANG=C.UTF-8", "TSC_DOC=" + bin_path("tsc-doc")});
}

// The margin, then the line, 80 columns in all, as glyphs.
std::string manual_row(const viewer::ManualStore& store, int n) {
  std::string text = std::string(store.left_margin(), ' ') +
                     store.fetch_line_text(static_cast<std::uint16_t>(n), false);
  text.resize(80, ' ');
  return cp437_to_utf8(text);
}

std::string line_number(int n) {
  std::string text = std::to_string(n);
  return " Line: " + std::string(5 - text.size(), ' ') + text;
}

// The text rows as they must show with `top` on row 2.
void expect_text_rows(const Screen& s, const viewer::ManualStore& store, int top) {
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(s.row_text(row - 1), manual_row(store, top + row - 2)) << "row " << row;
  }
}

// Processor time used so far, in clock ticks (user and system).
long cpu_ticks(const TempDir& dir) {
  const std::string pid = read_file(dir.path() + "/pid.txt");
  const std::string stat = read_file("/proc/" + std::to_string(std::stoi(pid)) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return ticks;
}

long idle_ticks(const TempDir& dir, std::chrono::seconds span) {
  const long before = cpu_ticks(dir);
  std::this_thread::sleep_for(span);
  return cpu_ticks(dir) - before;
}

TEST(TscDocPagerTerminal, PagingSearchAndTheQuitQuestion) {
  TSC_SKIP_WITHOUT("tmux");
  const viewer::ManualStore store = viewer::ManualStore::built_in();
  // End shows the last 23 lines, so the manual must be longer than that.
  ASSERT_GT(store.line_count(), 2 * 23);
  const int last_top = store.line_count() - 22;
  TempDir dir;
  TmuxSession t = viewer_in_shell(dir);
  ASSERT_TRUE(leave_start_menu(t));

  t.send_keys({"PageDown"});
  ASSERT_TRUE(t.wait_for_text(line_number(23)));
  expect_text_rows(t.capture(), store, 23);

  t.send_keys({"End"});
  ASSERT_TRUE(t.wait_for_text(line_number(last_top)));
  expect_text_rows(t.capture(), store, last_top);

  // The first line that names the configuration file, with the match marked
  // in black on cyan.
  const std::string text = "bbstsc.cfg";
  int found = 0;
  std::size_t position = 0;
  for (int n = 1; n <= store.line_count() && found == 0; ++n) {
    const std::string line =
        viewer::upper_text(store.fetch_line_text(static_cast<std::uint16_t>(n), false));
    const std::size_t at = line.find(viewer::upper_text(text));
    if (at != std::string::npos) {
      found = n;
      position = at + 1;
    }
  }
  ASSERT_GT(found, 0);
  const int top = found >= 11 ? found - 10 : 1;
  t.send_keys({"f"});
  ASSERT_TRUE(t.wait_for_text(" Text to find: "));
  t.send_text(text);
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text(" <G>lobal or <L>ocal search? G"));
  t.send_keys({"g"});
  ASSERT_TRUE(t.wait_for_text(line_number(top)));
  const Screen s = t.capture();
  expect_text_rows(s, store, top);
  const int row = found - top + 1;  // 0-based screen row
  const int first = store.left_margin() + static_cast<int>(position) - 1;
  for (int col = 0; col < 80; ++col) {
    const bool marked = col >= first && col < first + static_cast<int>(text.size());
    const ScreenCell& c = s.at(col, row);
    EXPECT_EQ(c.bg == 6 && c.fg == 0, marked) << "column " << col + 1;
  }

  // Esc asks; N goes back to the manual, Y ends it.
  t.send_keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text("  Quit? (Y/N) Y  "));
  t.send_keys({"Down"});
  t.send_keys({"n"});
  ASSERT_TRUE(t.wait_for_text("<Q>uit"));
  EXPECT_TRUE(t.wait_for_text(line_number(top)));
  t.send_keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text("  Quit? (Y/N) Y  "));
  t.send_keys({"y"});
  ASSERT_TRUE(t.wait_for_text("status=0"));

  // The shell's screen is back as it was, its settings unchanged.
  const std::vector<std::string> rows = t.capture_text();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "BEFORE-MARKER");
  EXPECT_EQ(rows[1], "status=0");
  for (const std::string& r : rows) EXPECT_EQ(r.find("Line:"), std::string::npos) << r;
  EXPECT_EQ(read_file(dir.path() + "/after.txt"), read_file(dir.path() + "/before.txt"));
}

TEST(TscDocPagerTerminal, AWaitingViewerUsesNoProcessor) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t = viewer_in_shell(dir);
  ASSERT_TRUE(leave_start_menu(t));
  t.send_keys({"PageDown"});
  ASSERT_TRUE(t.wait_for_text(line_number(23)));
  // A polling loop would use about 100 ticks a second; a blocked read none.
  const long paging = idle_ticks(dir, 3s);
  t.send_keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text("  Quit? (Y/N) Y  "));
  const long asking = idle_ticks(dir, 2s);
  EXPECT_LE(paging, 3) << "ticks in 3 s while paging";
  EXPECT_LE(asking, 2) << "ticks in 2 s at the quit question";
  RecordProperty("idle_ticks_paging_3s", static_cast<int>(paging));
  RecordProperty("idle_ticks_quit_question_2s", static_cast<int>(asking));
  std::printf("idle ticks: %ld in 3 s paging, %ld in 2 s at the quit question\n", paging, asking);
  t.send_keys({"Enter"});
  EXPECT_TRUE(t.wait_for_text("status=0"));
}

// The viewer sends only what changed and scrolls the text area where it can.
// Whatever the terminal, after a run of scrolling, paging, shifting, a scheme
// change and a question, it must show exactly what a full repaint shows: the
// repaint comes after the window was made too small (the notice) and then
// large enough again, also on a window larger than the screen. Each terminal
// type runs in tmux with TERM set to it. (What a window shows beside and below
// the screen, tmux cannot tell: it keeps no colour of trailing blanks in a
// capture. The writer's own tests check it on the terminal model.)
TEST(TscDocPagerTerminal, KeyByKeyUpdatesShowWhatAFullRepaintShows) {
  TSC_SKIP_WITHOUT("tmux");
  struct Terminal {
    std::string term;
    std::string no_color;
    int width = 80;
    int height = 25;
  };
  const Terminal terminals[] = {{"tmux-256color", ""},
                                {"xterm-256color", ""},
                                {"screen", ""},
                                {"vt100", ""},
                                {"vt220", ""},
                                {"ansi", ""},
                                {"linux", ""},
                                {"xterm-256color", "1"},
                                {"xterm-256color", "", 100, 30},
                                {"linux", "", 100, 30},
                                {"tmux-256color", "", 100, 30},
                                {"ansi", "", 100, 30}};
  for (const Terminal& k : terminals) {
    SCOPED_TRACE(k.term + (k.no_color.empty() ? "" : " with NO_COLOR") + " " +
                 std::to_string(k.width) + "x" + std::to_string(k.height));
    TempDir dir;
    TmuxSession t("\"$TSC_DOC\"", dir.path(), k.width, k.height, k.term,
                  {"LANG=C.UTF-8", "TSC_DOC=" + bin_path("tsc-doc"), "NO_COLOR=" + k.no_color});
    ASSERT_TRUE(leave_start_menu(t));
    t.send_keys({"Down", "Down", "Down", "Up", "PageDown", "Down", "M-c", "Down", "Up"});
    t.send_keys({"Escape"});
    ASSERT_TRUE(t.wait_for_text("Quit? (Y/N) Y"));
    t.send_keys({"n"});
    // Line 24 is reached only by the last key.
    t.send_keys({"Right", "Right", "BTab", "Tab", "Down", "Left", "PageUp", "Up", "Home",
                 "PageDown", "Down"});
    ASSERT_TRUE(t.wait_for_text(line_number(24)));
    const Screen updated = t.capture();
    t.resize(70, 20);
    ASSERT_TRUE(t.wait_for_text("tsc-doc needs a terminal"));
    t.resize(k.width, k.height);
    ASSERT_TRUE(t.wait_for_text(line_number(24)));
    const Screen repainted = t.capture();
    EXPECT_EQ(differing_rows(updated, repainted), "");
    t.send_keys({"q"});
    EXPECT_TRUE(t.wait_for_exit());
  }
}

}  // namespace
}  // namespace tsc::test
