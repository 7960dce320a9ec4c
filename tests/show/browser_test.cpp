// The web page opened in a real browser: headless Chromium draws it, and the
// pixels of known cells of a CALLERS.BBS must be the board's colours; it finds
// and copies the rows' text; and it draws the page as the page drawn cell by
// cell did.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "shared/cp437.h"
#include "shared/pc_colour.h"
#include "show/callers_file.h"
#include "show/html_page.h"
#include "show/png_pixels.h"
#include "show/render_display.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace tsc::show {
namespace {

using tsc::test::RunResult;
using tsc::test::TempDir;

// Headless Chromium from PATH with a profile of its own in `dir`, kept off the
// network.
RunResult run_chromium(const TempDir& dir, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--hide-scrollbars",
                                   "--force-device-scale-factor=1",
                                   "--user-data-dir=" + dir.file("profile")};
  // Chromium will not start as root with its sandbox; users are not root.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  args.insert(args.end(), extra.begin(), extra.end());
  tsc::test::RunOptions options;
  options.cwd = dir.path();
  options.timeout_seconds = 90;
  return tsc::test::run_program(tsc::test::find_on_path("chromium"), args, options);
}

// What @DATE@ shows on the pages the tests write, and on the fixtures' pages.
constexpr const char* kFixtureDate = "11/02/26";

// The page for the display file `file` written by tsc-show into dir/`page`.
void write_page(const TempDir& dir, const std::string& file,
                const std::string& page = "page.html") {
  dir.write("CALLERS.BBS", file);
  RunResult shown = tsc::test::run_program(tsc::test::bin_path("tsc-show"),
                                           {"--date", kFixtureDate, "--html", page, "CALLERS.BBS"},
                                           {dir.path(), "", {}, 30});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
}

struct CellBox {
  int x, y;  // top left pixel
};

CellBox cell_box(int column, int row) {
  return {kPageMarginPx + column * kCellWidthPx, kPageMarginPx + row * kCellHeightPx};
}

// How close the cell comes to a colour: the largest channel difference of
// its nearest pixel (0 when some pixel has exactly that colour).
int nearest(const test::Picture& picture, int column, int row, std::uint32_t rgb) {
  CellBox box = cell_box(column, row);
  int best = 255;
  for (int y = box.y; y < box.y + kCellHeightPx; ++y) {
    for (int x = box.x; x < box.x + kCellWidthPx; ++x) {
      std::uint32_t p = picture.at(x, y);
      int worst = 0;
      for (int shift : {16, 8, 0}) {
        int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF);
        worst = std::max(worst, std::abs(d));
      }
      best = std::min(best, worst);
    }
  }
  return best;
}

std::uint32_t centre(const test::Picture& picture, int column, int row) {
  CellBox box = cell_box(column, row);
  return picture.at(box.x + kCellWidthPx / 2, box.y + kCellHeightPx / 2);
}

constexpr std::uint32_t kBlue = 0x0000AA;
constexpr std::uint32_t kLightGrey = 0xAAAAAA;
constexpr std::uint32_t kLightGreen = 0x55FF55;
constexpr std::uint32_t kLightMagenta = 0xFF55FF;
constexpr std::uint32_t kYellow = 0xFFFF55;

TEST(Browser, ACallersPageShowsTheBoardsColoursInTheirCells) {
  TSC_SKIP_WITHOUT("chromium");
  TempDir dir;
  write_page(dir, test::callers_file(test::example_caller_rows(), "Hi"));
  RunResult shot =
      run_chromium(dir, {"--window-size=816,340", "--screenshot=" + dir.file("shot.png"),
                         "file://" + dir.file("page.html")});
  ASSERT_EQ(shot.exit_code, 0) << shot.err;
  std::string error;
  test::Picture picture = test::read_png(dir.file("shot.png"), error);
  ASSERT_EQ(error, "");
  ASSERT_GE(picture.width, 816);
  ASSERT_GE(picture.height, 316);

  // The box: blue behind the title row, its top edge a light grey line.
  EXPECT_EQ(centre(picture, 12, 2), kBlue);
  EXPECT_LE(nearest(picture, 40, 1, kLightGrey), 8);
  EXPECT_EQ(nearest(picture, 40, 1, kBlue), 0);
  EXPECT_LE(nearest(picture, 2, 2, kLightGreen), 8);  // the date

  // John Smith's row: the name in yellow, the place in light green, the speed in
  // light magenta, all on black.
  EXPECT_LE(nearest(picture, 6, 7, kYellow), 8);
  EXPECT_GT(nearest(picture, 6, 7, kLightGreen), 60);
  EXPECT_LE(nearest(picture, 32, 7, kLightGreen), 8);
  EXPECT_GT(nearest(picture, 32, 7, kYellow), 60);
  EXPECT_LE(nearest(picture, 57, 7, kLightMagenta), 8);
  EXPECT_EQ(centre(picture, 30, 7), 0x000000u);

  // The grid is 80 columns: black up to its right edge, the page beyond it.
  EXPECT_EQ(centre(picture, 79, 7), 0x000000u);
  EXPECT_EQ(picture.at(kPageMarginPx + 80 * kCellWidthPx + 2, cell_box(0, 7).y + 10), 0x202020u);
}

// A phone's screen, 390 x 844 CSS pixels: the 80 columns shrink to the width
// between the margins, so nothing lies beyond the window's right edge to
// scroll to, and the box keeps its colours.
TEST(Browser, OnAPhoneTheScreenFitsTheWidthInItsColours) {
  TSC_SKIP_WITHOUT("chromium");
  TempDir dir;
  write_page(dir, test::callers_file(test::example_caller_rows(), "Hi"));
  constexpr int kPhoneWidth = 390, kPhoneHeight = 844;
  RunResult shot = run_chromium(
      dir, {"--window-size=" + std::to_string(kPhoneWidth) + "," + std::to_string(kPhoneHeight),
            "--screenshot=" + dir.file("phone.png"), "file://" + dir.file("page.html")});
  ASSERT_EQ(shot.exit_code, 0) << shot.err;
  std::string error;
  test::Picture picture = test::read_png(dir.file("phone.png"), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(picture.width, kPhoneWidth);

  // Each cell takes an 80th of the width between the margins, each row twice that.
  const double cell = (kPhoneWidth - 2.0 * kPageMarginPx) / 80;
  auto at_cell = [&](double column, double row) {
    return picture.at(static_cast<int>(kPageMarginPx + column * cell),
                      static_cast<int>(kPageMarginPx + row * 2 * cell));
  };
  // The grid's black reaches its last column and stops at the right margin,
  // where the page shows again: the page is as wide as the window.
  const int john_y = static_cast<int>(kPageMarginPx + 7.5 * 2 * cell);
  EXPECT_EQ(picture.at(kPhoneWidth - kPageMarginPx - 2, john_y), 0x000000u);
  EXPECT_EQ(picture.at(kPhoneWidth - kPageMarginPx / 2, john_y), 0x202020u);
  EXPECT_EQ(picture.at(kPhoneWidth - 1, john_y), 0x202020u);
  // The box is still PC blue behind the title row, and the rows below it black.
  EXPECT_EQ(at_cell(12.5, 2.5), kBlue);
  EXPECT_EQ(at_cell(30.5, 7.5), 0x000000u);
  // John Smith's name is drawn in yellow: the letters, small as they are,
  // have pixels of bright red and green with little blue.
  bool yellow = false;
  for (double column = 6; column < 16 && !yellow; column += 0.1) {
    for (double row = 7.05; row < 8 && !yellow; row += 0.05) {
      std::uint32_t p = at_cell(column, row);
      yellow = (p >> 16) >= 0xC0 && ((p >> 8) & 0xFF) >= 0xC0 && (p & 0xFF) <= 0x80;
    }
  }
  EXPECT_TRUE(yellow) << "no yellow in John Smith's name";
}

TEST(Browser, MarkupInTheFileStaysText) {
  TSC_SKIP_WITHOUT("chromium");
  TempDir dir;
  write_page(dir, "<script>document.title='x'</script> & <b>bold</b>\r\n");
  RunResult dom = run_chromium(dir, {"--dump-dom", "file://" + dir.file("page.html")});
  ASSERT_EQ(dom.exit_code, 0) << dom.err;
  // The browser's own reading of the page: no element came from the file, and
  // its text is there, one run of one colour.
  ASSERT_NE(dom.out.find("<title>CALLERS.BBS</title>"), std::string::npos) << dom.out;
  EXPECT_EQ(dom.out.find("<script"), std::string::npos);
  EXPECT_EQ(dom.out.find("<b>"), std::string::npos);
  EXPECT_NE(dom.out.find("<span class=\"a07\">&lt;script&gt;document.title='x'&lt;/script&gt; "
                         "&amp; &lt;b&gt;bold&lt;/b&gt;</span>"),
            std::string::npos)
      << dom.out;
}

// A fixture of this directory.
std::string fixture(const std::string& name) {
  std::string bytes =
      tsc::test::read_file(std::string(TSC_SOURCE_DIR) + "/tests/show/fixtures/" + name);
  EXPECT_FALSE(bytes.empty()) << "fixture " << name << " missing";
  return bytes;
}

// A page of the test's own that shows `frames` (pages in the same directory),
// each in a frame of the window's width and `height` pixels, one below the
// other, and runs `script` once each frame has loaded, with `frame` its element
// and `w` its window. Only this page runs a script: the pages under test keep
// their policy, and Chromium started with --allow-file-access-from-files lets
// this page reach into theirs.
std::string frames_page(const std::vector<std::string>& frames, int height,
                        const std::string& script) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><style>html,body{margin:0;overflow:hidden}"
      "iframe{display:block;border:0;width:100vw;height:" +
      std::to_string(height) + "px}</style></head><body>\n";
  for (const std::string& frame : frames) html += "<iframe src=\"" + frame + "\"></iframe>\n";
  html +=
      "<pre id=\"result\"></pre>\n<script>\nconst result = [];\n"
      "for (const frame of document.querySelectorAll('iframe')) {\n"
      "  frame.onload = function () {\n    const w = frame.contentWindow;\n" +
      script + "\n  };\n}\n</script>\n</body></html>\n";
  return html;
}

// Where the rows of a screen model stand on the page at full width: each row's
// top pixel, and the page's height.
struct RowLayout {
  std::vector<int> top;
  int height = 0;
};

RowLayout row_layout(const ScreenModel& screen) {
  RowLayout layout;
  int y = kPageMarginPx;
  for (std::size_t r = 0; r < screen.rows.size(); ++r) {
    if (r > 0 && starts_cleared_screen(screen, r)) y += kScreenGapPx;
    layout.top.push_back(y);
    y += kCellHeightPx;
  }
  layout.height = y + kPageMarginPx;
  return layout;
}

// One picture holding the page drawn the old way and the new way, and the
// screen they show, to tell which differences a glyph's ink explains.
class PageComparison {
 public:
  PageComparison(const ScreenModel& screen, const test::Picture& picture, int old_top, int new_top)
      : screen_(screen),
        layout_(row_layout(screen)),
        picture_(picture),
        old_top_(old_top),
        new_top_(new_top) {}

  struct Differences {
    int pixels = 0;   // that differ
    int largest = 0;  // difference in one colour channel
    // Those which ink of a glyph across its cell's edge does not explain, as
    // "x,y" (the first 10).
    std::vector<std::string> unexplained;
  };

  Differences differences() const {
    Differences found;
    for (int y = 0; y < layout_.height; ++y) {
      for (int x = 0; x < picture_.width; ++x) {
        const std::uint32_t old_pixel = picture_.at(x, old_top_ + y);
        const std::uint32_t new_pixel = picture_.at(x, new_top_ + y);
        if (old_pixel == new_pixel) continue;
        ++found.pixels;
        for (int shift : {16, 8, 0}) {
          found.largest =
              std::max(found.largest, std::abs(static_cast<int>((old_pixel >> shift) & 0xFF) -
                                               static_cast<int>((new_pixel >> shift) & 0xFF)));
        }
        if (!spilled_ink(x, y) && found.unexplained.size() < 10) {
          found.unexplained.push_back(std::to_string(x) + "," + std::to_string(y));
        }
      }
    }
    return found;
  }

 private:
  // The row and column of the cell that holds pixel (x, y) of the page, when
  // one does.
  bool cell_at(int x, int y, int& row, int& column) const {
    if (x < kPageMarginPx || x >= kPageMarginPx + 80 * kCellWidthPx) return false;
    for (std::size_t r = 0; r < layout_.top.size(); ++r) {
      if (y >= layout_.top[r] && y < layout_.top[r] + kCellHeightPx) {
        row = static_cast<int>(r);
        column = (x - kPageMarginPx) / kCellWidthPx;
        return true;
      }
    }
    return false;
  }

  // The colour behind a cell's glyph: its attribute's background where the
  // row has a cell written there, the screen's black beyond.
  std::uint32_t background(int row, int column) const {
    const std::vector<Cell>& cells = screen_.rows[static_cast<std::size_t>(row)].cells;
    if (static_cast<std::size_t>(column) >= cells.size()) return 0x000000;
    return pc_rgb((cells[static_cast<std::size_t>(column)].attr >> 4) & 0x07);
  }

  // Whether the old drawing shows a glyph's ink at (x, y): a pixel of a cell
  // in another colour than the cell's background.
  bool ink(int x, int y) const {
    int row = 0, column = 0;
    return cell_at(x, y, row, column) && picture_.at(x, old_top_ + y) != background(row, column);
  }

  // A pixel may differ only on the edge of its cell, where one of the eight
  // pixels around it lies in another cell of the screens and shows ink there:
  // the page drawn cell by cell cut each glyph at its cell's edge, text in
  // runs lets what reaches past it show.
  bool spilled_ink(int x, int y) const {
    int row = 0, column = 0;
    if (!cell_at(x, y, row, column)) return false;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        int other_row = 0, other_column = 0;
        if (!cell_at(x + dx, y + dy, other_row, other_column)) continue;
        if ((other_row != row || other_column != column) && ink(x + dx, y + dy)) return true;
      }
    }
    return false;
  }

  const ScreenModel& screen_;
  RowLayout layout_;
  const test::Picture& picture_;
  int old_top_, new_top_;  // where each drawing of the page starts in the picture
};

bool same_pixels(const test::Picture& picture, int top_a, int top_b, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.at(x, top_a + y) != picture.at(x, top_b + y)) return false;
    }
  }
  return true;
}

// Blinking text is shown at the start of each period and gone at 800 ms of
// its 1.07 s; each frame's animations are stopped at one of the two.
constexpr int kBlinkPhasesMs[] = {0, 800};

// The page drawn cell by cell, as tsc-show wrote it before the rows became
// runs of text (tests/show/fixtures/cell_pages/*.html, written by the same
// program from the *.bbs beside them with --date 11/02/26), against the page
// it writes now, in a window of 816 pixels: with the blinking text shown and
// gone, the drawings differ in no pixel but where a glyph's ink reaches past
// its 10 x 20 cell. All four are frames of one window, one screenshot.
void expect_drawn_as_cells(const std::string& name) {
  TempDir dir;
  dir.write("cells.html", fixture("cell_pages/" + name + ".html"));
  write_page(dir, fixture("cell_pages/" + name + ".bbs"), "runs.html");
  const ScreenModel screen = render_display(fixture("cell_pages/" + name + ".bbs"), kFixtureDate);
  const int height = row_layout(screen).height;
  std::vector<std::string> frames;
  std::string phases;
  for (int phase : kBlinkPhasesMs) {
    frames.insert(frames.end(), {"cells.html", "runs.html"});
    phases += std::to_string(phase) + "," + std::to_string(phase) + ",";
  }
  dir.write("frames.html",
            frames_page(frames, height,
                        "    const phase = [" + phases +
                            "][[...document.querySelectorAll('iframe')].indexOf(frame)];\n"
                            "    for (const a of w.document.getAnimations()) {\n"
                            "      a.pause();\n      a.currentTime = phase;\n    }"));
  const int frames_height = height * static_cast<int>(frames.size());
  RunResult shot = run_chromium(
      dir, {"--allow-file-access-from-files", "--window-size=816," + std::to_string(frames_height),
            "--screenshot=" + dir.file("shot.png"), "file://" + dir.file("frames.html")});
  ASSERT_EQ(shot.exit_code, 0) << shot.err;
  std::string error;
  test::Picture picture = test::read_png(dir.file("shot.png"), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(picture.width, 816);
  ASSERT_EQ(picture.height, frames_height);

  for (std::size_t phase = 0; phase < std::size(kBlinkPhasesMs); ++phase) {
    const int old_top = static_cast<int>(2 * phase) * height;
    const PageComparison::Differences found =
        PageComparison(screen, picture, old_top, old_top + height).differences();
    EXPECT_TRUE(found.unexplained.empty())
        << name << " at " << kBlinkPhasesMs[phase] << " ms: pixels differ at "
        << testing::PrintToString(found.unexplained);
    std::printf(
        "[ pixels ] %s at %d ms: %d of %d pixels differ, by up to %d in a channel, "
        "each where a glyph reaches past its cell\n",
        name.c_str(), kBlinkPhasesMs[phase], found.pixels, picture.width * height, found.largest);
  }
  // The blinking text is there, and gone in the second phase.
  EXPECT_FALSE(same_pixels(picture, 0, 2 * height, height));
}

// What the browser makes of a page, read by a script in the frames page:
// "key=value" lines, each value percent-encoded.
std::multimap<std::string, std::string> read_results(const std::string& dom) {
  std::multimap<std::string, std::string> results;
  const std::string open = "<pre id=\"result\">";
  std::size_t at = dom.find(open);
  if (at == std::string::npos) return results;
  at += open.size();
  const std::string text = dom.substr(at, dom.find("</pre>", at) - at);
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) line_end = text.size();
    const std::string line = text.substr(line_start, line_end - line_start);
    const std::size_t equals = line.find('=');
    std::string value;
    for (std::size_t i = equals + 1; i < line.size(); ++i) {
      if (line[i] == '%' && i + 2 < line.size()) {
        value += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        value += line[i];
      }
    }
    results.emplace(line.substr(0, equals), value);
    line_start = line_end + 1;
  }
  return results;
}

std::vector<std::string> values(const std::multimap<std::string, std::string>& results,
                                const std::string& key) {
  std::vector<std::string> found;
  for (auto [from, to] = results.equal_range(key); from != to; ++from) {
    found.push_back(from->second);
  }
  return found;
}

// The page of fixture `bbs` in Chromium: what the browser finds of each of
// `searches` (its own find, as Ctrl+F, case and all; the text it selects,
// empty when it finds nothing), each screen's text as the page gives it to a
// script or a screen reader (innerText) and as a copy of the whole screen
// selected gives it, and the names of the page's elements.
std::multimap<std::string, std::string> read_in_browser(const std::string& bbs,
                                                        const std::vector<std::string>& searches) {
  TempDir dir;
  write_page(dir, fixture(bbs));
  std::string script =
      "    const put = (key, value) => result.push(key + '=' + encodeURIComponent(value));\n"
      "    const selection = w.getSelection();\n";
  for (const std::string& search : searches) {
    // As a string in the script: no quote ends it, no "</script>" the element.
    std::string quoted;
    for (char c : search) {
      if (c == '\\' || c == '\'') quoted += '\\';
      if (c == '<') {
        quoted += "\\x3c";
      } else {
        quoted += c;
      }
    }
    script +=
        "    selection.removeAllRanges();\n"
        "    put('found', w.find('" +
        quoted + "', true, false, true) ? String(selection) : '');\n";
  }
  script +=
      "    for (const screen of w.document.querySelectorAll('pre')) {\n"
      "      put('text', screen.innerText);\n"
      "      selection.selectAllChildren(screen);\n"
      "      put('copied', String(selection));\n"
      "    }\n"
      "    const names = [...w.document.querySelectorAll('*')].map(element => element.localName);\n"
      "    put('elements', [...new Set(names)].sort().join(' '));\n"
      "    document.getElementById('result').textContent = result.join('\\n');";
  dir.write("frames.html", frames_page({"page.html"}, 600, script));
  RunResult dom = run_chromium(
      dir, {"--allow-file-access-from-files", "--dump-dom", "file://" + dir.file("frames.html")});
  EXPECT_EQ(dom.exit_code, 0) << dom.err;
  return read_results(dom.out);
}

// Each screen's rows as text: every cell's glyph, a line end after each row.
std::vector<std::string> screen_texts(const ScreenModel& screen) {
  std::vector<std::string> texts;
  for (std::size_t r = 0; r < screen.rows.size(); ++r) {
    if (r == 0 || starts_cleared_screen(screen, r)) texts.emplace_back();
    for (const Cell& cell : screen.rows[r].cells) append_cp437_utf8(texts.back(), cell.ch);
    texts.back() += '\n';
  }
  return texts;
}

// A copy of a whole screen gives its lines, without the line end of the last.
std::vector<std::string> copies(std::vector<std::string> texts) {
  for (std::string& text : texts) text.pop_back();
  return texts;
}

TEST(Browser, TheBrowserFindsAndCopiesTheRowsAsText) {
  TSC_SKIP_WITHOUT("chromium");
  const std::vector<std::string> searches = {
      "DAVE MILLER",                        // in one run
      "08:45NLINDA CARTER",                 // across three colours, the name blinking
      "OAK RIDGE, TN             9600 19",  // blanks kept
      "DAVE  MILLER",
      "dave miller",
      "MILLER DAVE"};
  const std::multimap<std::string, std::string> results =
      read_in_browser("cell_pages/demo.bbs", searches);
  EXPECT_EQ(values(results, "found"),
            (std::vector<std::string>{searches[0], searches[1], searches[2], "", "", ""}));
  const std::vector<std::string> texts =
      screen_texts(render_display(fixture("cell_pages/demo.bbs"), kFixtureDate));
  EXPECT_EQ(values(results, "text"), texts);
  EXPECT_EQ(values(results, "copied"), copies(texts));
  EXPECT_NE(texts.at(0).find("\n07:12 DAVE MILLER               OAK RIDGE, TN "),
            std::string::npos);
}

// Markup, scripts and every glyph of the hostile file are text the browser
// finds and copies; no element of the page came from the file.
TEST(Browser, AHostileFilesBytesAreTextTheBrowserFinds) {
  TSC_SKIP_WITHOUT("chromium");
  const std::vector<std::string> searches = {
      "</pre><script>alert(1)</script><!-- & &amp; &lt; \"q\" 'a' ]]> </span></div>",
      "@XY@ 11/02/26 11/02/26", "\u2591\u2592\u2593"};
  const std::multimap<std::string, std::string> results =
      read_in_browser("cell_pages/hostile.bbs", searches);
  EXPECT_EQ(values(results, "found"), searches);
  const std::vector<std::string> texts =
      screen_texts(render_display(fixture("cell_pages/hostile.bbs"), kFixtureDate));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(values(results, "text"), texts);
  EXPECT_EQ(values(results, "copied"), copies(texts));
  EXPECT_EQ(values(results, "elements"),
            std::vector<std::string>{"body head html meta pre span style title"});
}

TEST(Browser, TheDemoListLooksAsItDidCellByCell) {
  TSC_SKIP_WITHOUT("chromium");
  expect_drawn_as_cells("demo");
}

TEST(Browser, AHostileFileLooksAsItDidCellByCell) {
  TSC_SKIP_WITHOUT("chromium");
  expect_drawn_as_cells("hostile");
}

}  // namespace
}  // namespace tsc::show
