// tsc-doc in a real terminal: what the reader sees on start, in which colours,
// and that the terminal is given back as it was, however the viewer ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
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
#include "viewer/store/manual_store.h"
#include "viewer/support/tsc_doc_session.h"

namespace tsc::test {
namespace {

using namespace std::chrono_literals;

const std::string kStatusLine =
    " Line:     1  \u2191/\u2193, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit ";

std::string tsc_doc() {
  return bin_path("tsc-doc");
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What manual line n looks like in a text row: the margin, then the line, 80
// columns in all, as glyphs.
std::string manual_row(const viewer::ManualStore& store, int n) {
  std::string text = std::string(store.left_margin(), ' ') +
                     store.fetch_line_text(static_cast<std::uint16_t>(n), false);
  text.resize(80, ' ');
  return cp437_to_utf8(text);
}

// A session whose shell runs `script` with tsc-doc's environment.
TmuxSession session(const std::string& script, const TempDir& dir, int width = 80, int height = 25,
                    std::vector<std::string> env = {}) {
  env.insert(env.begin(), {"LANG=C.UTF-8", "TSC_DOC=" + tsc_doc()});
  return TmuxSession(script, dir.path(), width, height, "tmux-256color", env);
}

// Every cell of a row (from 0) in one pair of terminal colours.
void expect_row_colours(const Screen& s, int row, int fg, int bg) {
  for (int col = 0; col < 80; ++col) {
    const ScreenCell& c = s.at(col, row);
    ASSERT_EQ(c.fg, fg) << "row " << row + 1 << " column " << col + 1;
    ASSERT_EQ(c.bg, bg) << "row " << row + 1 << " column " << col + 1;
  }
}

// What a run of cells looks like: its terminal colours (-1 for the terminal's
// own) and attributes, on every cell of the listed rows (from 1).
struct RowLook {
  std::vector<int> rows;
  int fg;
  int bg;
  bool bold = false;
  bool reverse = false;
};

// Rows 2..24.
std::vector<int> text_rows() {
  std::vector<int> rows;
  for (int row = 2; row <= 24; ++row) rows.push_back(row);
  return rows;
}

struct FirstScreenCase {
  std::string name;
  std::string script;  // how the shell starts the viewer
  std::vector<std::string> env;
  std::vector<RowLook> looks;
  std::string status_start;  // what row 25 begins with
  bool glyphs = true;        // the locale shows code page 437 glyphs
  std::string quit_key = "q";
};

// Every cell of a row (from 0) as the look says.
void expect_row_look(const Screen& s, int row, const RowLook& look) {
  expect_row_colours(s, row, look.fg, look.bg);
  for (int col = 0; col < 80; ++col) {
    ASSERT_EQ(s.at(col, row).bold, look.bold) << "row " << row + 1 << " column " << col + 1;
    ASSERT_EQ(s.at(col, row).reverse, look.reverse) << "row " << row + 1 << " column " << col + 1;
  }
}

TEST(TscDocTerminal, FirstScreenInEachSchemeDisplayAndLocale) {
  TSC_SKIP_WITHOUT("tmux");
  const FirstScreenCase cases[] = {
      // The store's scheme 11: the title and status lines black on light grey,
      // the text white on blue.
      {"the store's scheme",
       "\"$TSC_DOC\"",
       {},
       {{{1, 25}, 0, 7}, {text_rows(), 15, 4}},
       kStatusLine},
      // Scheme 4: yellow on blue title and status lines, light grey text on black.
      {"the argument 4",
       "\"$TSC_DOC\" 4",
       {},
       {{{1, 25}, 11, 4}, {{2}, 7, 0}},
       kStatusLine,
       true,
       "Q"},
      // Eight colours: white is bright light grey, the base colour in bold.
      {"eight colours",
       "TERM=screen \"$TSC_DOC\"",
       {},
       {{{2}, 7, 4, true}, {{25}, 0, 7}},
       kStatusLine},
      {"a plain ASCII locale",
       "LANG=C LC_ALL=C \"$TSC_DOC\"",
       {},
       {},
       " Line:     1  ^/v, P",
       false},
      // Scheme 0 without colours: the title and status lines in reverse video,
      // the text plain.
      {"NO_COLOR",
       "\"$TSC_DOC\"",
       {"NO_COLOR=1"},
       {{{1, 25}, -1, -1, false, true}, {{2, 13}, -1, -1}},
       kStatusLine},
  };
  const viewer::ManualStore store = viewer::ManualStore::built_in();
  for (const FirstScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TmuxSession t = session(c.script, dir, 80, 25, c.env);
    ASSERT_TRUE(leave_start_menu(t));
    const Screen s = t.capture();
    // Row 1: the title, the first section's name and the hints at its right end.
    const std::string title = s.row_text(0);
    EXPECT_TRUE(title.starts_with(std::string(store.title()))) << title;
    EXPECT_TRUE(title.ends_with(" <I>nfo, <M>enu ")) << title;
    // Rows 2..24: the first 23 lines of the manual; row 25 the status line, with
    // the arrows as arrows where the locale has them.
    EXPECT_TRUE(s.row_text(24).starts_with(c.status_start)) << s.row_text(24);
    // The section sign before the section's name, or its look-alike.
    const std::string section_mark = c.glyphs ? "\u00a7-" : "S-";
    EXPECT_NE(title.find(section_mark + std::string(store.section_name(1))), std::string::npos)
        << title;
    if (c.glyphs) {
      for (int row = 1; row <= 23; ++row) {
        EXPECT_EQ(s.row_text(row), manual_row(store, row)) << "row " << row + 1;
      }
      EXPECT_EQ(s.at(14, 24).ch, "\u2191");
      EXPECT_EQ(s.at(16, 24).ch, "\u2193");
    }
    for (const RowLook& look : c.looks) {
      for (const int row : look.rows) expect_row_look(s, row - 1, look);
    }
    t.send_keys({c.quit_key});
    ASSERT_TRUE(t.wait_for_exit());
    EXPECT_EQ(t.exit_status(), 0);
  }
}

// The shell stays on after the viewer: tmux drops what a pane showed before it
// used the alternate screen when the pane's program ends at the same moment.
const char* kStayOn = "; exec sleep 60";

TEST(TscDocTerminal, InvalidColourMessageStaysOnTheTerminal) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t =
      session(std::string("echo BEFORE; \"$TSC_DOC\" 19; echo \"status=$?\"") + kStayOn, dir);
  ASSERT_TRUE(t.wait_for_text("status="));
  const std::vector<std::string> rows = t.capture_text();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], "BEFORE");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], "Valid colours 0..18");
  EXPECT_EQ(rows[3], "status=0");
}

// A terminal the viewer cannot draw on is refused with one line and status 1,
// before anything is sent to it: the shell's line before stays where it was.
TEST(TscDocTerminal, ATerminalItCannotUseIsRefusedBeforeTheScreenIsTouched) {
  TSC_SKIP_WITHOUT("tmux");
  struct Case {
    std::string setting;
    std::string message;
  };
  const Case cases[] = {
      {"TERM=dumb",
       "tsc-doc: the terminal \"dumb\" cannot move its cursor, which the manual needs"},
      {"TERM=no-such-terminal",
       "tsc-doc: the terminal database does not know the terminal \"no-such-terminal\" (TERM)"},
      {"unset TERM;", "tsc-doc: TERM is not set, so the terminal is not known"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    TempDir dir;
    TmuxSession t(
        std::string("echo BEFORE; ") + c.setting + " \"$TSC_DOC\"; echo \"status=$?\"" + kStayOn,
        dir.path(), 100, 25, "tmux-256color", {"LANG=C.UTF-8", "TSC_DOC=" + tsc_doc()});
    ASSERT_TRUE(t.wait_for_text("status="));
    const std::vector<std::string> rows = t.capture_text();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "BEFORE");
    EXPECT_EQ(rows[1], c.message);
    EXPECT_EQ(rows[2], "status=1");
  }
}

TEST(TscDocTerminal, WithoutATerminalOnlyTheColourCheckRuns) {
  // Standard input and output are pipes here.
  RunResult bad = run_program(tsc_doc(), {"19"});
  EXPECT_EQ(bad.exit_code, 0);
  EXPECT_EQ(bad.out, "\nValid colours 0..18\n");
  RunResult none = run_program(tsc_doc(), {});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("needs a terminal"), std::string::npos) << none.err;
}

TEST(TscDocTerminal, OnlyAnOrdinaryQEndsTheViewer) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  // The shell's mark is a word the manual does not hold.
  TmuxSession t = session(std::string("\"$TSC_DOC\"; echo viewer-gone") + kStayOn, dir);
  ASSERT_TRUE(leave_start_menu(t));
  // Alt+Q is Esc and q from the terminal, an extended key to the viewer; the
  // other keys are not Q either, and Esc only asks whether to quit (N says no).
  t.send_keys({"M-q"});
  t.send_keys({"Up"});
  t.send_keys({"F1"});
  t.send_keys({"x"});
  t.send_keys({"Escape"});
  EXPECT_TRUE(t.wait_for_text("Quit? (Y/N) Y"));
  t.send_keys({"n"});
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(t.wait_for_text(" Line:     1", 1s));
  EXPECT_FALSE(t.wait_for_text("viewer-gone", 500ms));
  t.send_keys({"q"});
  EXPECT_TRUE(t.wait_for_text("viewer-gone"));
}

// The shell, its screen and its terminal settings after the viewer ended.
struct ShellAfter {
  std::vector<std::string> rows;
  std::string stty_before;
  std::string stty_after;
};

const char* kShellScript =
    "stty -a > before.txt; echo BEFORE-MARKER; sh -c 'echo $$ > pid.txt; exec \"$TSC_DOC\"'; "
    "echo \"status=$?\"; stty -a > after.txt; PS1='ready$ ' exec sh -i";

pid_t viewer_pid(const TempDir& dir) {
  return std::stoi(read_file(dir.path() + "/pid.txt"));
}

ShellAfter check_shell(TmuxSession& t, const TempDir& dir, const std::string& status) {
  ShellAfter after;
  EXPECT_TRUE(t.wait_for_text(status)) << status;
  EXPECT_TRUE(t.wait_for_text("ready$"));
  // The prompt answers.
  t.send_text("echo $((6*7))");
  t.send_keys({"Enter"});
  EXPECT_TRUE(t.wait_for_text("42"));
  after.rows = t.capture_text();
  after.stty_before = read_file(dir.path() + "/before.txt");
  after.stty_after = read_file(dir.path() + "/after.txt");
  return after;
}

void expect_terminal_as_found(const ShellAfter& after) {
  ASSERT_FALSE(after.rows.empty());
  // What the shell had written before the viewer started is back on screen.
  EXPECT_EQ(after.rows[0], "BEFORE-MARKER");
  EXPECT_FALSE(after.stty_before.empty());
  EXPECT_EQ(after.stty_after, after.stty_before);
  for (const std::string& row : after.rows) EXPECT_EQ(row.find("Line:"), std::string::npos);
}

TEST(TscDocTerminal, QGivesBackTheShellAsItWas) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t = session(kShellScript, dir);
  ASSERT_TRUE(leave_start_menu(t));
  t.send_keys({"q"});
  expect_terminal_as_found(check_shell(t, dir, "status=0"));
}

TEST(TscDocTerminal, SignalsGiveBackTheTerminalToo) {
  TSC_SKIP_WITHOUT("tmux");
  struct Case {
    int sig;
    const char* status;
  };
  for (const Case& c : {Case{SIGTERM, "status=143"}, Case{SIGHUP, "status=129"}}) {
    SCOPED_TRACE(c.status);
    TempDir dir;
    TmuxSession t = session(kShellScript, dir);
    ASSERT_TRUE(leave_start_menu(t));
    ASSERT_EQ(::kill(viewer_pid(dir), c.sig), 0);
    expect_terminal_as_found(check_shell(t, dir, c.status));
  }
}

// The state letter of a process ('T' while it is stopped).
char process_state(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ? '?' : stat[name_end + 2];
}

// Types a command at the shell's prompt.
void type_command(TmuxSession& t, const std::string& command) {
  t.send_text(command);
  t.send_keys({"Enter"});
}

// Job control: the viewer started at the prompt of an interactive shell with
// job control (dash as "sh -i" in tmux), stopped from outside by SIGTSTP as
// kill -TSTP or the shell's job control sends it, and brought back with fg.
// Once, before fg, bg continues it in the background, where it must wait,
// stopped again by the terminal, instead of drawing over the shell. TERM is
// set for the viewer alone; vt220 has no screen of its own to go back to.
TEST(TscDocTerminal, AStopGivesTheShellItsTerminalAndFgTakesItBackWhole) {
  TSC_SKIP_WITHOUT("tmux");
  struct Case {
    std::string term;
    bool bg_first;
  };
  const Case cases[] = {{"tmux-256color", false}, {"vt220", false}, {"tmux-256color", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term + (c.bg_first ? " after bg" : ""));
    TempDir dir;
    TmuxSession t = session("PS1='ready$ ' exec sh -i", dir);
    ASSERT_TRUE(t.wait_for_text("ready$"));
    type_command(t, "stty -a > before.txt; echo BEFORE-$((1+1))");
    ASSERT_TRUE(t.wait_for_text("BEFORE-2"));
    type_command(t, "TERM=" + c.term + " sh -c 'echo $$ > pid.txt; exec \"$TSC_DOC\"'");
    ASSERT_TRUE(leave_start_menu(t));
    // Ctrl+Z typed in the viewer is one of its keys, not a stop.
    t.send_keys({"C-z", "Down"});
    ASSERT_TRUE(t.wait_for_text(" Line:     2"));
    const Screen shown = t.capture();
    const pid_t pid = viewer_pid(dir);

    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(t.wait_for_text("Stopped"));
    if (c.bg_first) {
      type_command(t, "bg; echo BG-$((1+1))");
      ASSERT_TRUE(t.wait_for_text("BG-2"));
      EXPECT_TRUE(wait_until(10, [&] { return process_state(pid) == 'T'; }));
    }
    // The shell's terminal: its modes, the typed command echoed and the lines
    // after it one below the other (the whole screen scrolls), in plain
    // colours, the cursor shown, and nothing of the viewer.
    type_command(t, "stty -a > stopped.txt; echo SHELL-$((6*7))");
    ASSERT_TRUE(t.wait_for_text("SHELL-42"));
    EXPECT_EQ(read_file(dir.path() + "/stopped.txt"), read_file(dir.path() + "/before.txt"));
    // The prompt comes after the answer, or after the shell's report that the
    // viewer, in the background, stopped again.
    std::vector<std::string> rows;
    std::size_t answer = 0;
    std::size_t prompt = 0;
    const bool prompted = wait_until(10, [&] {
      rows = t.capture_text();
      answer =
          static_cast<std::size_t>(std::find(rows.begin(), rows.end(), "SHELL-42") - rows.begin());
      prompt = answer + 1;
      if (prompt < rows.size() && rows[prompt].find("Stopped (tty output)") != std::string::npos) {
        ++prompt;
      }
      return prompt < rows.size() && rows[prompt].starts_with("ready$");
    });
    ASSERT_TRUE(prompted);
    ASSERT_GT(answer, 0u);
    EXPECT_NE(rows[answer - 1].find("echo SHELL-$((6*7))"), std::string::npos) << rows[answer - 1];
    if (c.term != "vt220") {
      EXPECT_TRUE(std::find(rows.begin(), rows.end(), "BEFORE-2") != rows.end());
    }
    for (const std::string& row : rows) EXPECT_EQ(row.find("Line:"), std::string::npos) << row;
    const Screen s = t.capture();
    for (std::size_t row = 0; row < s.rows.size(); ++row) {
      for (const ScreenCell& cell : s.rows[row]) {
        if (cell.ch == " ") continue;
        EXPECT_EQ(cell.fg, -1) << "row " << row + 1;
        EXPECT_EQ(cell.bg, -1) << "row " << row + 1;
        EXPECT_FALSE(cell.bold || cell.reverse) << "row " << row + 1;
      }
    }
    EXPECT_TRUE(t.cursor().visible);

    // Back in the foreground: every cell as it was, the cursor hidden again,
    // and the keys answer.
    type_command(t, "fg");
    std::string differences;
    EXPECT_TRUE(wait_until(10, [&] {
      differences = differing_rows(shown, t.capture());
      return differences.empty();
    })) << differences;
    EXPECT_FALSE(t.cursor().visible);
    t.send_keys({"Down"});
    EXPECT_TRUE(t.wait_for_text(" Line:     3"));
    t.send_keys({"q"});
    ASSERT_TRUE(t.wait_for_text("ready$"));
    type_command(t, "stty -a > after.txt; echo AFTER-$((1+1))");
    ASSERT_TRUE(t.wait_for_text("AFTER-2"));
    EXPECT_EQ(read_file(dir.path() + "/after.txt"), read_file(dir.path() + "/before.txt"));
  }
}

// A failure that nothing in the viewer catches (a test build of the program
// throws bad_alloc at the first key wait, on the full screen with the keyboard
// raw): the terminal comes back first, so the report stays on the shell's
// screen.
TEST(TscDocTerminal, AnUncaughtFailureGivesBackTheTerminalFirst) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t =
      session(kShellScript, dir, 80, 25, {"TSC_DOC=" + test_bin_path("tsc_doc_failing_at_key")});
  const ShellAfter after = check_shell(t, dir, "status=70");
  expect_terminal_as_found(after);
  ASSERT_GE(after.rows.size(), 3u);
  EXPECT_EQ(after.rows[1], "tsc-doc: internal failure: std::bad_alloc");
  EXPECT_EQ(after.rows[2], "status=70");
}

// On a terminal without a screen of its own to go back to (the Linux console,
// vt100, vt220), leaving clears the viewer's rows in the terminal's own colours
// and leaves the cursor at the start of the last row, however the viewer ends:
// the shell goes on at the bottom in plain colours, and nothing of the status
// line stays beside its prompt. The viewer runs with TERM set to the type in a
// tmux window, which takes those types' sequences.
TEST(TscDocTerminal, LeavingATerminalWithoutAScreenOfItsOwnClearsItAndGoesOnAtTheBottom) {
  TSC_SKIP_WITHOUT("tmux");
  struct Case {
    std::string term;
    std::vector<std::string> keys;  // how the reader ends it, or
    int sig;                        // the signal that does
    std::string status;
  };
  const Case cases[] = {
      {"linux", {"q"}, 0, "status=0"},
      {"vt220", {"Escape", "y"}, 0, "status=0"},
      {"vt100", {}, SIGTERM, "status=143"},
      {"linux", {}, SIGHUP, "status=129"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term + " " + c.status);
    TempDir dir;
    TmuxSession t =
        session("stty -a > before.txt; echo BEFORE-MARKER; TERM=" + c.term +
                    " sh -c 'echo $$ > pid.txt; exec \"$TSC_DOC\"'; echo \"status=$?\"; "
                    "stty -a > after.txt; PS1='ready$ ' exec sh -i",
                dir);
    ASSERT_TRUE(leave_start_menu(t));
    t.send_keys({"Down"});
    ASSERT_TRUE(t.wait_for_text(" Line:     2"));
    if (c.sig != 0) {
      ASSERT_EQ(::kill(viewer_pid(dir), c.sig), 0);
    } else if (c.keys.size() == 2) {
      t.send_keys({c.keys[0]});
      ASSERT_TRUE(t.wait_for_text("Quit? (Y/N) Y"));
      t.send_keys({c.keys[1]});
    } else {
      t.send_keys(c.keys);
    }
    const ShellAfter after = check_shell(t, dir, c.status);
    EXPECT_EQ(after.stty_after, after.stty_before);
    for (const std::string& row : after.rows) {
      EXPECT_EQ(row.find("Line:"), std::string::npos) << row;
    }
    // What the shell wrote next (the signal's name, then the status) began on
    // the last row and scrolled up from there; everything above it is blank.
    std::size_t first = 0;
    while (first < after.rows.size() &&
           after.rows[first].find_first_not_of(' ') == std::string::npos) {
      ++first;
    }
    ASSERT_LT(first + 1, after.rows.size());
    EXPECT_GE(first, 15u);
    const std::string signal_name = c.sig == SIGTERM  ? "Terminated"
                                    : c.sig == SIGHUP ? "Hangup"
                                                      : "";
    if (!signal_name.empty()) {
      EXPECT_TRUE(after.rows[first].starts_with(signal_name)) << after.rows[first];
    }
    EXPECT_TRUE(after.rows[signal_name.empty() ? first : first + 1].starts_with(c.status));
    const Screen s = t.capture();
    for (std::size_t row = first; row < s.rows.size(); ++row) {
      for (const ScreenCell& cell : s.rows[row]) {
        if (cell.ch == " ") continue;
        EXPECT_EQ(cell.fg, -1) << "row " << row + 1;
        EXPECT_EQ(cell.bg, -1) << "row " << row + 1;
        EXPECT_FALSE(cell.bold || cell.reverse) << "row " << row + 1;
      }
    }
  }
}

// Where the terminal cannot hide its cursor (vt100, ansi), it rests at the
// start of the status line after every screen, not where the last change was
// written; where it can, it is hidden while paging. At a question it stands
// on the default answer either way.
TEST(TscDocTerminal, TheCursorIsHiddenOrRestsAtTheStartOfTheStatusLine) {
  TSC_SKIP_WITHOUT("tmux");
  for (const std::string term : {"vt100", "ansi", "tmux-256color"}) {
    SCOPED_TRACE(term);
    const bool hides = term == "tmux-256color";
    TempDir dir;
    TmuxSession t("\"$TSC_DOC\"", dir.path(), 80, 25, term,
                  {"LANG=C.UTF-8", "TSC_DOC=" + tsc_doc()});
    ASSERT_TRUE(leave_start_menu(t));
    auto expect_paging_cursor = [&] {
      const TmuxSession::Cursor at = t.cursor();
      EXPECT_EQ(at.visible, !hides);
      if (!hides) {
        EXPECT_EQ(at.col, 0);
        EXPECT_EQ(at.row, 24);
      }
    };
    t.send_keys({"Down"});
    ASSERT_TRUE(t.wait_for_text(" Line:     2"));
    expect_paging_cursor();
    t.send_keys({"Escape"});
    ASSERT_TRUE(t.wait_for_text("Quit? (Y/N) Y"));
    const TmuxSession::Cursor asking = t.cursor();
    EXPECT_TRUE(asking.visible);
    EXPECT_EQ(asking.col, 14);
    EXPECT_EQ(asking.row, 24);
    t.send_keys({"n"});
    ASSERT_TRUE(t.wait_for_text("<Q>uit"));
    expect_paging_cursor();
    t.send_keys({"q"});
    ASSERT_TRUE(t.wait_for_exit());
  }
}

// Processor time a process has used, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the command name, which is in parentheses.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

TEST(TscDocTerminal, AnIdleViewerUsesNoProcessor) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession t = session(kShellScript, dir);
  ASSERT_TRUE(leave_start_menu(t));
  const pid_t pid = viewer_pid(dir);
  const long before = cpu_ticks(pid);
  std::this_thread::sleep_for(3s);
  const long used = cpu_ticks(pid) - before;
  // A waiting loop would use about 300 ticks in 3 seconds; a blocked read none.
  EXPECT_LE(used, 3) << "ticks used in 3 s: " << used;
  RecordProperty("idle_ticks_in_3s", static_cast<int>(used));
  t.send_keys({"q"});
  check_shell(t, dir, "status=0");
}

// Keys typed at the notice are dropped: once resized, the viewer shows its
// menu as it starts, the bar where it starts.
TEST(TscDocTerminal, SmallTerminalShowsANoticeUntilResizedAndDropsTheKeysTypedThere) {
  TSC_SKIP_WITHOUT("tmux");
  TempDir dir;
  TmuxSession fresh = session("\"$TSC_DOC\"", dir);
  ASSERT_TRUE(fresh.wait_for_text(kMenuHint));
  const Screen menu = fresh.capture();

  TmuxSession t = session("\"$TSC_DOC\"", dir, 70, 20);
  ASSERT_TRUE(t.wait_for_text("tsc-doc needs a terminal of at least 80 x 25; this one is 70 x 20"));
  t.send_keys({"End"});
  t.send_keys({"Down"});
  t.send_keys({"x"});
  std::this_thread::sleep_for(300ms);
  t.resize(80, 25);
  ASSERT_TRUE(t.wait_for_text(kMenuHint));
  std::string differences;
  EXPECT_TRUE(wait_until(5, [&] {
    differences = differing_rows(menu, t.capture());
    return differences.empty();
  })) << differences;
  t.send_keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text(" Line:     1"));
  const Screen s = t.capture();
  EXPECT_EQ(s.row_text(24), kStatusLine);
  expect_row_colours(s, 1, 15, 4);
  t.send_keys({"q"});
  ASSERT_TRUE(t.wait_for_exit());
}

// Q, Esc and Ctrl-C at the notice end the viewer at once, as Q does, in a
// window too small either way (the common 80 x 24 too).
TEST(TscDocTerminal, QEscOrCtrlCAtTheNoticeEndTheViewer) {
  TSC_SKIP_WITHOUT("tmux");
  struct Case {
    int width, height;
    std::string key;
  };
  const Case cases[] = {{70, 20, "q"}, {80, 24, "Escape"}, {80, 24, "C-c"}, {70, 20, "Q"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.key);
    TempDir dir;
    TmuxSession t = session(kShellScript, dir, c.width, c.height);
    ASSERT_TRUE(t.wait_for_text("this one is " + std::to_string(c.width) + " x " +
                                std::to_string(c.height)));
    t.send_keys({"Down"});
    t.send_keys({c.key});
    expect_terminal_as_found(check_shell(t, dir, "status=0"));
  }
}

// Ctrl-C is no key of the viewer's: it ends the viewer as Q does, wherever
// it is, with the terminal as it was found and status 0.
TEST(TscDocTerminal, CtrlCEndsTheViewerAsQDoesWhereverItIs) {
  TSC_SKIP_WITHOUT("tmux");
  struct Case {
    std::string where;
    std::vector<std::string> keys;  // each then waits for its text
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"paging", {"Down"}, {" Line:     2"}},
      {"the quit question", {"Escape"}, {"Quit? (Y/N) Y"}},
      {"the search prompt", {"f"}, {"Text to find:"}},
      {"the section menu", {"m"}, {kMenuHint}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TempDir dir;
    TmuxSession t = session(kShellScript, dir);
    ASSERT_TRUE(leave_start_menu(t));
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      t.send_keys({c.keys[i]});
      ASSERT_TRUE(t.wait_for_text(c.texts[i]));
    }
    t.send_keys({"C-c"});
    expect_terminal_as_found(check_shell(t, dir, "status=0"));
  }
}

}  // namespace
}  // namespace tsc::test
