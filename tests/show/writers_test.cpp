// The three renderings of one small display file that uses every code,
// compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/ansi_art.h"
#include "show/html_page.h"
#include "show/render_display.h"
#include "show/terminal_text.h"
#include "support/temp_dir.h"

namespace tsc::show {
namespace {

std::string fixture(const std::string& name) {
  std::string bytes =
      tsc::test::read_file(std::string(TSC_SOURCE_DIR) + "/tests/show/fixtures/" + name);
  EXPECT_FALSE(bytes.empty()) << "fixture " << name << " missing";
  return bytes;
}

ScreenModel every_code() {
  return render_display(fixture("every_code.bbs"), "11/02/26");
}

TEST(TerminalText, InColourEveryCellHasItsPcColoursAndEachRowEndsReset) {
  std::vector<std::string> pieces = terminal_pieces(every_code(), true);
  ASSERT_EQ(pieces.size(), 2u);  // one wait, before the last row
  EXPECT_EQ(pieces[0],
            "\x1b[0;93;44mHi\u2588\x1b[0;37;40m <&>\x1b[0m\n"
            "\x1b[0;91;40;5mBlink\x1b[0;37;40m 11/02/26 @XY@\x1b[0m\n");
  EXPECT_EQ(pieces[1], "\x1b[0;37;40mend@\x1b[0m\n");
}

TEST(TerminalText, PlainTextHoldsGlyphsAndLineEndsOnly) {
  std::vector<std::string> pieces = terminal_pieces(every_code(), false);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], "Hi\u2588 <&>\nBlink 11/02/26 @XY@\n");
  EXPECT_EQ(pieces[1], "end@\n");
}

TEST(TerminalText, AWaitInsideARowPicksTheColourUpAgainAfterThePrompt) {
  ScreenModel s = render_display("ab@0E@c@PAUSE@d", "11/02/26");
  std::vector<std::string> pieces = terminal_pieces(s, true);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], "\x1b[0;37;40mab\x1b[0;93;40mc");
  EXPECT_EQ(pieces[1], "\x1b[0;93;40md\x1b[0m\n");
  // The prompt starts from the terminal's own colours and is taken off again
  // without moving to another row.
  EXPECT_EQ(more_prompt(true), "\x1b[0m-- more --");
  EXPECT_EQ(more_prompt(false), "-- more --");
  EXPECT_EQ(more_prompt_erase(),
            std::string(10, '\b') + std::string(10, ' ') + std::string(10, '\b'));
}

TEST(TerminalText, ControlBytesReachTheTerminalAsGlyphsNeverAsCommands) {
  ScreenModel s = render_display("\x1b[2J\x07\x08", "11/02/26");
  std::vector<std::string> pieces = terminal_pieces(s, false);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0], "\u2190[2J\u2022\u25D8\n");
}

TEST(TerminalText, AnEmptyFileWritesNothing) {
  std::vector<std::string> pieces = terminal_pieces(render_display("", "11/02/26"), true);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0], "");
}

TEST(AnsiArt, CodePage437WithBoldAndBlinkAndCrLf) {
  EXPECT_EQ(ansi_art(every_code()),
            "\x1b[2J\x1b[H"
            "\x1b[0;1;33;44mHi\xDB\x1b[0;37;40m <&>\x1b[0m\r\n"
            "\x1b[0;1;5;31;40mBlink\x1b[0;37;40m 11/02/26 @XY@\x1b[0m\r\n"
            "\x1b[0;37;40mend@\x1b[0m\r\n");
}

TEST(AnsiArt, ControlBytesCannotActOnTheReader) {
  // ESC would start a sequence and 0x1A end the art in a viewer.
  ScreenModel s = render_display(std::string("\x1b[5m\x0c\x1bx\0y", 9), "11/02/26");
  EXPECT_EQ(ansi_art(s), "\x1b[0;37;40m?[5m??x y\x1b[0m\r\n");
}

TEST(AnsiArt, EveryClearedScreenStartsWithAClear) {
  ScreenModel s = render_display("a@CLS@b", "11/02/26");
  EXPECT_EQ(ansi_art(s), "\x1b[0;37;40ma\x1b[0m\r\n\x1b[2J\x1b[H\x1b[0;37;40mb\x1b[0m\r\n");
}

TEST(HtmlPage, TheWholePageOfTheSmallFile) {
  EXPECT_EQ(html_page(every_code(), "every_code.bbs"), fixture("every_code.html"));
}

TEST(HtmlPage, NothingInTheFileBecomesMarkup) {
  ScreenModel s = render_display("<script>alert(1)</script> & \"q\" 'a' </div>", "11/02/26");
  std::string page = html_page(s, "<b>&\".BBS");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("</script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("<title>&lt;b&gt;&amp;&quot;.BBS</title>"), std::string::npos);
  // Each cell is one span; the text of the cells, in order, is the file's text.
  std::string cells;
  std::size_t at = 0;
  const std::string open = "<span class=\"a07\">";
  while ((at = page.find(open, at)) != std::string::npos) {
    at += open.size();
    std::size_t close = page.find("</span>", at);
    cells += page.substr(at, close - at);
  }
  EXPECT_EQ(cells,
            "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot; &#39;a&#39; &lt;/div&gt;");
}

TEST(HtmlPage, TheColoursAreThePcPaletteAndFetchNothing) {
  std::string page = html_page(every_code(), "every_code.bbs");
  EXPECT_NE(page.find(".a1e{color:#ffff55;background:#0000aa}"), std::string::npos);
  EXPECT_NE(page.find(".a07{color:#aaaaaa;background:#000000}"), std::string::npos);
  // Bit 7 blinks and does not brighten the background.
  EXPECT_NE(page.find(".a8c{color:#ff5555;background:#000000;animation:blink"), std::string::npos);
  for (const char* outside : {"http:", "https:", "url(", "@import", "<link", "<img", "<script"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

TEST(HtmlPage, EachClearedScreenIsAScreenOfItsOwn) {
  ScreenModel s = render_display("@CLS@a\r\n@CLS@b", "11/02/26");
  std::string page = html_page(s, "X");
  std::size_t screens = 0;
  for (std::size_t at = 0; (at = page.find("<div class=\"screen\">", at)) != std::string::npos;
       ++at) {
    ++screens;
  }
  EXPECT_EQ(screens, 2u);
}

}  // namespace
}  // namespace tsc::show
