// What the terminal gets for a screen, proved on a model of the terminal: the
// writer's bytes go into the test support's VT model set up as each terminal
// type's description says, and the model must then show the viewer's grid,
// cell for cell and cursor too, within a byte budget, without one sequence the
// terminal lacks or takes in a way other terminals do not. The screens are the
// viewer's own, from a scripted run through the shipped manual. A few rows
// state the exact bytes of the decisions that matter.
#include "viewer/terminal/terminal_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "shared/cp437.h"
#include "support/vt_model.h"
#include "viewer/pager_test_run.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"

namespace tsc::viewer {
namespace {

using test::extended;
using test::ordinary;
using tsc::test::VtCell;
using tsc::test::VtModel;
using tsc::test::VtSettings;

// A terminal type as the viewer sees it (its description, with UTF-8 glyphs)
// and as the model plays it, at a size.
struct Terminal {
  std::string term;
  bool no_colour = false;
  int cols = 80;
  int rows = 25;
  std::string name() const {
    return term + (no_colour ? " NO_COLOR" : "") +
           (cols != 80 || rows != 25 ? " " + std::to_string(cols) + "x" + std::to_string(rows)
                                     : "");
  }
};

TerminalCodes codes_of(const Terminal& t) {
  std::optional<TerminalCodes> codes = load_terminal_codes(t.term, t.no_colour);
  if (!codes) {
    ADD_FAILURE() << "no terminal description " << t.term << " (ncurses-term)";
    return {};
  }
  codes->glyphs = glyphs_for_locale(true);
  return *codes;
}

VtSettings settings_of(const Terminal& t) {
  VtSettings s = VtSettings::of_terminal(t.term);
  s.cols = t.cols;
  s.rows = t.rows;
  return s;
}

// What the reader must see of a grid's cell on this terminal, as the model
// states what it shows.
std::string wanted(const Cell& cell, ColourDepth depth) {
  const TerminalStyle st = terminal_style(cell.attr, depth);
  VtCell c;
  c.ch = st.blank ? U' ' : cp437_code_point(cell.ch);
  c.rendition.fg = st.fg;
  c.rendition.bg = st.bg;
  c.rendition.bold = st.bold;
  c.rendition.reverse = st.reverse;
  c.rendition.underline = st.underline;
  c.erased = false;
  return tsc::test::appearance(c);
}

// The first cell where the model differs from the grid, or from the
// terminal's own blank outside the 80 x 25 area; the cursor too. Empty when
// they agree.
std::string differences(const VtModel& vt, const CellGrid& grid, const TerminalCodes& codes) {
  const std::string plain_blank = tsc::test::appearance(VtCell{});
  for (int row = 1; row <= vt.settings().rows; ++row) {
    for (int col = 1; col <= vt.settings().cols; ++col) {
      const bool inside = CellGrid::on_screen(col, row);
      const std::string want = inside ? wanted(grid.at(col, row), codes.depth) : plain_blank;
      const std::string got = tsc::test::appearance(vt.cell(col, row));
      if (got != want) {
        return "cell " + std::to_string(col) + "," + std::to_string(row) + " shows " + got +
               ", not " + want + "\n" + vt.dump();
      }
    }
  }
  const bool visible =
      grid.cursor_shape.visible() && CellGrid::on_screen(grid.cursor_col, grid.cursor_row);
  const int col = visible ? grid.cursor_col : 1;
  const int row = visible ? grid.cursor_row : kStatusRow;
  if (!visible && codes.hides_cursor()) {
    if (vt.cursor_visible()) return "the cursor shows\n" + vt.dump();
    return {};
  }
  if (!vt.cursor_visible()) return "the cursor is hidden\n" + vt.dump();
  if (vt.cursor_col() != col || vt.cursor_row() != row || vt.pending_wrap()) {
    return "the cursor is not at " + std::to_string(col) + "," + std::to_string(row) + "\n" +
           vt.dump();
  }
  return {};
}

// The screens of one scripted run of the viewer through the shipped manual,
// in the order it showed them.
struct Screens {
  CellGrid menu, top, down, up, page, scheme, question, answered;
};

Screens viewer_screens(bool colour) {
  ManualStore store = ManualStore::built_in();
  test::ViewerRun run(
      store,
      {ordinary(kKeyEsc), extended(kScanDown), extended(kScanUp), extended(kScanPgDn),
       extended(kScanAltC), ordinary(kKeyEsc), ordinary('n'), ordinary('q')},
      colour);
  run.start();
  run_key_loop(run.v);
  const std::vector<CellGrid>& shown = run.platform.shown;
  EXPECT_EQ(shown.size(), 8u);
  if (shown.size() < 8) return {};
  return {shown[0], shown[1], shown[2], shown[3], shown[4], shown[5], shown[6], shown[7]};
}

// The notice as the reader must see it: the text alone at the top left.
CellGrid notice_grid(const std::string& text) {
  CellGrid g;
  for (Cell& c : g.cells) c = Cell{' ', 0x07};
  for (std::size_t i = 0; i < text.size(); ++i) g.at(static_cast<int>(i) + 1, 1).ch = text[i];
  return g;
}

const std::vector<Terminal>& terminals() {
  static const std::vector<Terminal> all = [] {
    std::vector<Terminal> t;
    for (const std::string& term : VtSettings::terminal_types()) t.push_back({term});
    t.push_back({"xterm-256color", true});
    t.push_back({"xterm-256color", false, 100, 30});
    t.push_back({"tmux-256color", false, 100, 30});
    t.push_back({"cons25", false, 100, 30});
    return t;
  }();
  return all;
}

enum class Step { update, notice };

struct WriterCase {
  const char* name;
  CellGrid Screens::*before;
  CellGrid Screens::*after;
  Step step = Step::update;
  // The most bytes on xterm-256color, and on any terminal the most as a share
  // of what writing the whole screen afresh costs there.
  std::size_t xterm_ceiling = 0;
  double share_of_repaint = 1.0;
};

TEST(TerminalWriter, EveryTerminalShowsTheNextScreenWithinItsBudget) {
  const WriterCase cases[] = {
      {"the menu left for the first page", &Screens::menu, &Screens::top, Step::update, 1300, 1.0},
      // The first line down also narrows the scrolling region.
      {"a line down", &Screens::top, &Screens::down, Step::update, 115, 0.12},
      {"a line up", &Screens::down, &Screens::up, Step::update, 70, 0.12},
      {"a page down", &Screens::up, &Screens::page, Step::update, 1150, 0.9},
      // The store's scheme to the next, which recolours rows 1 and 25.
      {"a scheme change", &Screens::page, &Screens::scheme, Step::update, 180, 0.15},
      {"the quit question opening", &Screens::scheme, &Screens::question, Step::update, 45, 0.05},
      {"the quit question closing", &Screens::question, &Screens::answered, Step::update, 30, 0.05},
      {"the notice of a small terminal", &Screens::answered, nullptr, Step::notice, 90, 1.0},
  };
  const Screens colour = viewer_screens(true);
  const Screens mono = viewer_screens(false);
  const std::string notice = small_terminal_notice(70, 20);
  for (const Terminal& t : terminals()) {
    SCOPED_TRACE(t.name());
    const TerminalCodes codes = codes_of(t);
    const Screens& screens = codes.depth == ColourDepth::none ? mono : colour;
    for (const WriterCase& c : cases) {
      SCOPED_TRACE(c.name);
      VtModel vt(settings_of(t));
      TerminalWriter writer(codes, kFirstTextRow, kLastTextRow);
      writer.set_size(t.cols, t.rows);
      vt.feed(writer.enter());
      vt.feed(writer.update(screens.*c.before));
      ASSERT_EQ(differences(vt, screens.*c.before, codes), "");

      std::string bytes;
      CellGrid after;
      if (c.step == Step::notice) {
        bytes = writer.notice(notice);
        after = notice_grid(notice);
        after.cursor_col = static_cast<int>(notice.size()) + 1;
      } else {
        bytes = writer.update(screens.*c.after);
        after = screens.*c.after;
      }
      vt.feed(bytes);
      if (c.step == Step::notice) {
        for (int col = 1; col <= t.cols; ++col) {
          const std::string want =
              col <= static_cast<int>(notice.size()) ? std::string(1, notice[col - 1]) : " ";
          ASSERT_EQ(tsc::test::appearance(vt.cell(col, 1)), "'" + want + "'") << vt.dump();
        }
        for (int row = 2; row <= t.rows; ++row) {
          ASSERT_EQ(vt.row_text(row), std::string(t.cols, ' ')) << vt.dump();
        }
      } else {
        EXPECT_EQ(differences(vt, after, codes), "");
      }
      EXPECT_EQ(vt.errors_text(), "") << vt.dump();

      TerminalWriter afresh(codes, kFirstTextRow, kLastTextRow);
      afresh.set_size(t.cols, t.rows);
      const std::size_t repaint = afresh.update(after).size();
      EXPECT_LE(bytes.size(), c.share_of_repaint * repaint) << "a full repaint is " << repaint;
      if (t.term == "xterm-256color" && !t.no_colour && t.cols == 80) {
        EXPECT_LE(bytes.size(), c.xterm_ceiling);
      }
      RecordProperty(t.name() + ": " + c.name, static_cast<int>(bytes.size()));
    }
  }
}

// Leaving, on every terminal: the attributes off, the whole screen as the
// scrolling region, the screen cleared in the terminal's own colours, the
// cursor shown at the start of the last row, the terminal's own screen back.
TEST(TerminalWriter, LeavingPutsTheTerminalBackWhereverItWas) {
  const Screens colour = viewer_screens(true);
  const Screens mono = viewer_screens(false);
  for (const Terminal& t : terminals()) {
    SCOPED_TRACE(t.name());
    const TerminalCodes codes = codes_of(t);
    const Screens& screens = codes.depth == ColourDepth::none ? mono : colour;
    VtModel vt(settings_of(t));
    TerminalWriter writer(codes, kFirstTextRow, kLastTextRow);
    writer.set_size(t.cols, t.rows);
    vt.feed("shell prompt$ ");
    vt.feed(writer.enter());
    // Left after a line down, so that the region is narrowed, and with the
    // status line's colours in force.
    vt.feed(writer.update(screens.top));
    vt.feed(writer.update(screens.down));
    const std::string leave = writer.leave();
    vt.feed(writer.release());
    EXPECT_EQ(vt.errors_text(), "") << vt.dump();
    EXPECT_EQ(vt.rendition(), tsc::test::VtRendition{}) << vt.dump();
    EXPECT_EQ(vt.region_top(), 1);
    EXPECT_EQ(vt.region_bottom(), t.rows);
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_FALSE(vt.alternate_screen());
    if (codes.smcup.empty()) {
      // Without a screen of its own the viewer's rows are cleared, and the
      // shell goes on from the last row.
      EXPECT_EQ(vt.cursor_col(), 1);
      EXPECT_EQ(vt.cursor_row(), t.rows);
      for (int row = 1; row <= t.rows; ++row) {
        for (int col = 1; col <= t.cols; ++col) {
          ASSERT_EQ(tsc::test::appearance(vt.cell(col, row)), "' '")
              << col << "," << row << vt.dump();
        }
      }
    } else {
      EXPECT_EQ(vt.row_text(1).substr(0, 14), "shell prompt$ ");
      EXPECT_EQ(vt.cursor_col(), 15);
    }
    // A signal handler keeps no more than 255 bytes.
    EXPECT_LE(leave.size(), 255u);
  }
}

// Rows "line N" from `top` on, in white on blue, the status line's number in
// black on light grey: a screen small enough to state the bytes for.
CellGrid numbered(int top) {
  CellGrid g;
  for (Cell& c : g.cells) c = Cell{' ', 0x1F};
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    const std::string text = "line " + std::to_string(top + row - kFirstTextRow);
    for (std::size_t i = 0; i < text.size(); ++i) g.at(static_cast<int>(i) + 1, row).ch = text[i];
  }
  for (int col = 1; col <= CellGrid::kCols; ++col) g.at(col, kStatusRow).attr = 0x70;
  g.at(1, kStatusRow).ch = static_cast<unsigned char>('0' + top % 10);
  return g;
}

// As numbered(top), each row also holding a run of a letter of its own, so
// that a moved text area is cheaper scrolled than written.
CellGrid lettered(int top) {
  CellGrid g = numbered(top);
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    const int line = top + row - kFirstTextRow;
    for (int col = 12; col <= 70; ++col) g.at(col, row).ch = static_cast<unsigned char>('a' + line);
  }
  return g;
}

struct ExactCase {
  const char* name;
  Terminal terminal;
  CellGrid before;
  CellGrid after;
  std::string bytes;
};

TEST(TerminalWriter, TheBytesOfTheDecisionsThatMatter) {
  CellGrid corner = numbered(1);
  corner.at(80, kStatusRow) = Cell{'X', 0x70};
  CellGrid wide_tail = numbered(1);
  for (int col = 20; col <= 80; ++col) wide_tail.at(col, 2) = Cell{' ', 0x4F};
  const ExactCase cases[] = {
      // A scrolling region, set once, and the row that comes in filled blue
      // by the scroll itself; then the status line's number.
      {"a line down in a scrolling region",
       {"xterm-256color"},
       numbered(1),
       numbered(2),
       "\x1b[2;24r\x1b[97;44m\x1b[24H\nline 24\x1b[25H\x1b[30;47m2"},
      // Without one: a row deleted at the top of the text area and one
      // inserted at its foot, which puts the status line back.
      {"a line down by deleting and inserting a row",
       {"cons25"},
       numbered(1),
       numbered(2),
       "\x1b[1;37;44m\x1b[2H\x1b[M\x1b[24H\x1b[L\rline 24\n\r\x1b[m\x1b[30;47m2\r"},
      // Without back colour erase the rows move in the terminal's own colours
      // and the blue blanks are written out; where the terminal repeats a
      // character, as one blank and a repeat.
      {"a line down on ansi",
       {"ansi"},
       numbered(1),
       numbered(2),
       "\x1b[0;10m\x1b[2H\x1b[M\x1b[24H\x1b[L\r\x1b[1;37;44mline 24 "
       "\x1b[72b\x1b[25H\x1b[0;10m\x1b[30;47m2\r"},
      // tmux fills a row that comes in with the current background whatever
      // its description says: the status line's colours go before the scroll,
      // or columns 81 to 100 of row 2 would take them.
      {"a line up on tmux, wider than the screen",
       {"tmux-256color", false, 100, 30},
       lettered(2),
       lettered(1),
       "\x1b[2;24r\x1b[m\x0f\x1b[2H\x1bM\x1b[97;44mline 1     " + std::string(59, 'b') +
           std::string(10, ' ') + "\x1b[25H\x1b[30;47m1"},
      // Bold added without taking the colours off first; taken off, only by
      // a reset.
      {"eight colours add bold on top",
       {"linux"},
       numbered(1),
       numbered(2),
       "\x1b[2;24r\x1b[1;37;44m\x1b[24H\nline 24\x1b[25H\x1b[m\x0f\x1b[30;47m2"},
      // The last cell of a terminal that wraps at once is written one to the
      // left and pushed into place.
      {"the last cell where writing it would scroll",
       {"cons25"},
       numbered(1),
       corner,
       "\x1b[78CX\b\x1b[@ \r"},
      // On a wider terminal a row's blue tail is erased as far as column 80
      // and no further.
      {"a tail erased to column 80 only",
       {"xterm-256color", false, 100, 30},
       numbered(1),
       wide_tail,
       "\x1b[2;20H\x1b[97;41m\x1b[61X"},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalCodes codes = codes_of(c.terminal);
    TerminalWriter writer(codes, kFirstTextRow, kLastTextRow);
    writer.set_size(c.terminal.cols, c.terminal.rows);
    VtModel vt(settings_of(c.terminal));
    vt.feed(writer.update(c.before));
    const std::string bytes = writer.update(c.after);
    EXPECT_EQ(tsc::test::printable(bytes), tsc::test::printable(c.bytes));
    vt.feed(bytes);
    EXPECT_EQ(differences(vt, c.after, codes), "");
    EXPECT_EQ(vt.errors_text(), "");
  }
}

}  // namespace
}  // namespace tsc::viewer
