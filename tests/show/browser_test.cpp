// The web page opened in a real browser: headless Chromium draws it, and the
// pixels of known cells of a CALLERS.BBS must be the board's colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "show/callers_file.h"
#include "show/html_page.h"
#include "show/png_pixels.h"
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

// The page for `file` written by tsc-show into dir/page.html.
void write_page(const TempDir& dir, const std::string& file) {
  dir.write("CALLERS.BBS", file);
  RunResult shown = tsc::test::run_program(
      tsc::test::bin_path("tsc-show"), {"--date", "11/02/26", "--html", "page.html", "CALLERS.BBS"},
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
  // its text is there cell by cell.
  ASSERT_NE(dom.out.find("<title>CALLERS.BBS</title>"), std::string::npos) << dom.out;
  EXPECT_EQ(dom.out.find("<script"), std::string::npos);
  EXPECT_EQ(dom.out.find("<b>"), std::string::npos);
  EXPECT_NE(dom.out.find("<span class=\"a07\">&lt;</span><span class=\"a07\">s</span>"),
            std::string::npos);
  EXPECT_NE(dom.out.find("<span class=\"a07\">&amp;</span>"), std::string::npos);
}

}  // namespace
}  // namespace tsc::show
