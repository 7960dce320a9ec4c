// The three renderings of one small display file that uses every code,
// compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/ansi_art.h"
#include "show/html_page.h"
#include "show/render_display.h"
#include "show/terminal_output.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace tsc::show {
namespace {

// Reads from the source tree, so the tests need it at the path they were built with. EXPECT is
// used because GoogleTest's ASSERT macros work only in functions that return void; the caller goes
// on with the empty string and the test still fails.
std::string fixture(const std::string& name) {
  std::string bytes =
      tsc::test::read_file(std::string(TSC_SOURCE_DIR) + "/tests/show/fixtures/" + name);
  EXPECT_FALSE(bytes.empty()) << "fixture " << name << " missing";
  return bytes;
}

// Builds the model afresh on each call, with a fixed date so that the byte comparisons hold on any
// day.
ScreenModel every_code() {
  return render_display(fixture("every_code.bbs"), "11/02/26");
}

std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

TEST(TerminalText, InColourEveryCellHasItsPcColoursAndEachRowEndsReset) {
  std::vector<std::string> pieces = terminal_pieces(every_code(), true);
  ASSERT_EQ(pieces.size(), 2u);  // one wait, before the last row
  // The file's @CLS@ clears the screen first; each row is black to column 80.
  EXPECT_EQ(pieces[0], "\x1b[H\x1b[2J\x1b[0;93;44mHi\u2588\x1b[0;37;40m <&>" + blanks(73) +
                           "\x1b[0m\n"
                           "\x1b[0;91;40;5mBlink\x1b[0;37;40m 11/02/26 @XY@" +
                           blanks(61) + "\x1b[0m\n");
  EXPECT_EQ(pieces[1], "\x1b[0;37;40mend@" + blanks(76) + "\x1b[0m\n");
}

// Where the file writes nothing the board's screen is black: a row that ends
// on another background goes on in light grey on black to column 80 (to the
// terminal's last column where it is narrower), an empty row is black too.
TEST(TerminalText, EachRowIsTheBoardsBlackToColumn80) {
  const ScreenModel s = render_display("@1F@ab\r\n\r\n@0E@c", "11/02/26");
  EXPECT_EQ(terminal_pieces(s, true)[0], "\x1b[0;97;44mab\x1b[0;37;40m" + blanks(78) +
                                             "\x1b[0m\n\x1b[0;37;40m" + blanks(80) +
                                             "\x1b[0m\n\x1b[0;93;40mc" + blanks(79) + "\x1b[0m\n");
  EXPECT_EQ(terminal_pieces(s, true, nullptr, 60)[0],
            "\x1b[0;97;44mab\x1b[0;37;40m" + blanks(58) + "\x1b[0m\n\x1b[0;37;40m" + blanks(60) +
                "\x1b[0m\n\x1b[0;93;40mc" + blanks(59) + "\x1b[0m\n");
}

// A locale without the glyphs (the tests run in the C locale): the frames as
// + - |, the section sign as S, as tsc-doc draws them there.
TEST(TerminalText, ALocaleWithoutTheGlyphsGetsLookAlikes) {
  const GlyphTable ascii = glyphs_for_locale(false);
  const ScreenModel s = render_display("\xC9\xCD\xBB\xBA\x15\xB0", "11/02/26");
  EXPECT_EQ(terminal_pieces(s, false, &ascii)[0], "+-+|S#\n");
}

// The pieces are split at the same place as in colour, since the wait does not depend on colours.
// The clear at the top is left out as well.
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
  EXPECT_EQ(pieces[1], "\x1b[0;93;40md" + blanks(76) + "\x1b[0m\n");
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
  // ESC becomes a left arrow, so the "[2J" after it is plain text, and bytes 7 and 8 become glyphs
  // instead of a beep and a backspace.
  EXPECT_EQ(pieces[0], "\u2190[2J\u2022\u25D8\n");
}

TEST(TerminalText, AnEmptyFileWritesNothing) {
  std::vector<std::string> pieces = terminal_pieces(render_display("", "11/02/26"), true);
  // One empty piece rather than none, and without a reset or a line end.
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0], "");
}

// Differs from the terminal's text in several ways: bright colours are written as bold plus the
// plain colour (1;33 instead of 93), glyphs stay single code page 437 bytes, and rows end in CR
// LF. The wait before the last row leaves no trace.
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
  // The first screen was not opened by a clear, so the art does not start with one. The second
  // clear comes after the reset and line end of the row before it.
  EXPECT_EQ(ansi_art(s), "\x1b[0;37;40ma\x1b[0m\r\n\x1b[2J\x1b[H\x1b[0;37;40mb\x1b[0m\r\n");
}

TEST(HtmlPage, TheWholePageOfTheSmallFile) {
  // Compares the whole page, so a change to its markup or styles needs the fixture changed with
  // it.
  EXPECT_EQ(html_page(every_code(), "every_code.bbs"), fixture("every_code.html"));
}

TEST(HtmlPage, NothingInTheFileBecomesMarkup) {
  ScreenModel s = render_display("<script>alert(1)</script> & \"q\" 'a' </div>", "11/02/26");
  std::string page = html_page(s, "<b>&\".BBS");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("</script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("<title>&lt;b&gt;&amp;&quot;.BBS</title>"), std::string::npos);
  // The row is one run of its one colour, the file's text escaped.
  EXPECT_NE(page.find("<pre class=\"screen\">\n<span class=\"a07\">&lt;script&gt;alert(1)&lt;/"
                      "script&gt; &amp; &quot;q&quot; &#39;a&#39; &lt;/div&gt;</span>\n</pre>\n"),
            std::string::npos)
      << page;
}

// What a screen's block holds: after its first line end, which the browser
// drops, each row as its runs of one colour, then a line end.
TEST(HtmlPage, EachRowIsItsRunsOfOneColourAndALineEnd) {
  struct Case {
    std::string file;
    std::string rows;
  };
  const std::string eighty(80, 'x');
  for (const Case& c : std::vector<Case>{
           {"abc", "<span class=\"a07\">abc</span>\n"},
           // A code for the colour already in use starts no new run; hex in
           // either case.
           {"a@07@b@0E@c@0e@d", "<span class=\"a07\">ab</span><span class=\"a0e\">cd</span>\n"},
           // Blanks keep their colours.
           {"@1F@ @4E@ ", "<span class=\"a1f\"> </span><span class=\"a4e\"> </span>\n"},
           {"a\tb", "<span class=\"a07\">a       b</span>\n"},
           // An empty row is an empty line, also first on a screen.
           {"a\r\n\r\nb", "<span class=\"a07\">a</span>\n\n<span class=\"a07\">b</span>\n"},
           {"@CLS@\r\nb", "\n<span class=\"a07\">b</span>\n"},
           // A row that runs past 80 columns goes on in a line of its own.
           {eighty + "y",
            "<span class=\"a07\">" + eighty + "</span>\n<span class=\"a07\">y</span>\n"},
       }) {
    const std::string page = html_page(render_display(c.file, "11/02/26"), "X");
    const std::string open = "<pre class=\"screen\">\n";
    const std::size_t start = page.find(open);
    ASSERT_NE(start, std::string::npos) << c.file;
    const std::size_t end = page.find("</pre>", start);
    EXPECT_EQ(page.substr(start + open.size(), end - start - open.size()), c.rows) << c.file;
    EXPECT_EQ(page.find("<pre", end), std::string::npos) << c.file;
  }
}

TEST(HtmlPage, TheColoursAreThePcPaletteAndFetchNothing) {
  std::string page = html_page(every_code(), "every_code.bbs");
  // A class is named after its attribute byte in lower-case hex: a1e is 0x1E, yellow on blue.
  EXPECT_NE(page.find(".a1e{color:#ffff55;background:#0000aa}"), std::string::npos);
  EXPECT_NE(page.find(".a07{color:#aaaaaa;background:#000000}"), std::string::npos);
  // Bit 7 blinks and does not brighten the background.
  EXPECT_NE(page.find(".a8c{color:#ff5555;background:#000000;animation:blink"), std::string::npos);
  // Each of these would make the page load or run something from outside itself, or hold a script.
  for (const char* outside : {"http:", "https:", "url(", "@import", "<link", "<img", "<script"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

TEST(HtmlPage, EachClearedScreenIsAScreenOfItsOwn) {
  ScreenModel s = render_display("@CLS@a\r\n@CLS@b", "11/02/26");
  std::string page = html_page(s, "X");
  std::size_t screens = 0;
  for (std::size_t at = 0; (at = page.find("<pre class=\"screen\">", at)) != std::string::npos;
       ++at) {
    ++screens;
  }
  EXPECT_EQ(screens, 2u);
}

}  // namespace
}  // namespace tsc::show

namespace tsc::show {
namespace {

TEST(HtmlPage, AskedForItThePageRefreshesItselfWithoutAScript) {
  const std::string csp =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n";
  const std::string viewport =
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  std::string plain = html_page(every_code(), "X");
  // The third argument is the number of seconds between refreshes; the call without it must leave
  // the tag out.
  std::string refreshing = html_page(every_code(), "X", 300);
  EXPECT_EQ(plain.find("refresh"), std::string::npos);
  EXPECT_NE(plain.find(viewport + csp + "<title>"), std::string::npos);
  EXPECT_NE(refreshing.find(viewport + csp +
                            "<meta http-equiv=\"refresh\" content=\"300\">\n"
                            "<title>"),
            std::string::npos);
  // Nothing else differs.
  std::string line = "<meta http-equiv=\"refresh\" content=\"300\">\n";
  // Taking the one line out must give back the plain page. If the line were absent, find would
  // return npos and replace would throw std::out_of_range.
  EXPECT_EQ(refreshing.replace(refreshing.find(line), line.size(), ""), plain);
}

// The record after the art, field by field, at its fixed offsets.
TEST(AnsiArt, TheFileEndsWithTheEndMarkAndASauceRecord) {
  ScreenModel screen = every_code();
  const std::string art = ansi_art(screen);
  const std::string file = ansi_art_file(screen, "CALLERS.BBS", "11/02/26");
  ASSERT_EQ(file.size(), art.size() + 1 + kSauceRecordSize);
  EXPECT_EQ(file.substr(0, art.size()), art);
  EXPECT_EQ(file[art.size()], '\x1a');
  const std::string sauce = file.substr(art.size() + 1);
  // Reads a little-endian number from the record: the width 80 is stored as 0x50 0x00 and comes
  // back as 0x50 + 0. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended
  // into the higher bits.
  auto number = [&](std::size_t at, std::size_t bytes) {
    unsigned value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      value |= static_cast<unsigned>(static_cast<unsigned char>(sauce[at + i])) << (8 * i);
    }
    return value;
  };
  EXPECT_EQ(sauce.substr(0, 5), "SAUCE");
  EXPECT_EQ(sauce.substr(5, 2), "00");
  EXPECT_EQ(sauce.substr(7, 35), "CALLERS.BBS" + std::string(24, ' '));  // title
  EXPECT_EQ(sauce.substr(42, 20), std::string(20, ' '));                 // author
  EXPECT_EQ(sauce.substr(62, 20), "tsc-show" + std::string(12, ' '));    // group
  EXPECT_EQ(sauce.substr(82, 8), "20261102");                            // date
  // Counts the art alone, without the end mark and the record.
  EXPECT_EQ(number(90, 4), art.size());                                  // file size
  EXPECT_EQ(number(94, 1), 1u);                                          // character
  EXPECT_EQ(number(95, 1), 1u);                                          // ANSi
  EXPECT_EQ(number(96, 2), 80u);                                         // columns
  EXPECT_EQ(number(98, 2), screen.rows.size());                          // lines
  EXPECT_EQ(number(100, 4), 0u);                                         // TInfo3, TInfo4
  EXPECT_EQ(number(104, 1), 0u);                                         // no comments
  EXPECT_EQ(number(105, 1), 0u);  // flags: bit 7 blinks, no iCE colours
  // This field is filled with zero bytes, unlike the text fields above, which are filled with
  // spaces.
  EXPECT_EQ(sauce.substr(106, 22), std::string("IBM VGA") + std::string(15, '\0'));
}

TEST(AnsiArt, SauceFieldsAreCutFilledAndFlagged) {
  std::string trailer =
      sauce_trailer({std::string(40, 'T'), "a group longer than twenty", "19960305", 7, 3, true});
  ASSERT_EQ(trailer.size(), 1 + kSauceRecordSize);
  // The trailer begins with the end mark, so each field lies one byte further on than in the
  // record itself: the title at 8 instead of 7. Its 40 letters are cut to 35.
  EXPECT_EQ(trailer.substr(8, 35), std::string(35, 'T'));
  EXPECT_EQ(trailer.substr(63, 20), "a group longer than ");
  EXPECT_EQ(trailer[1 + 105], '\x01');  // iCE colours
  // The two-digit year gets its century here: 96 becomes 1996 and 26 becomes 2026.
  EXPECT_EQ(sauce_date("03/05/96"), "19960305");
  EXPECT_EQ(sauce_date("11/02/26"), "20261102");
}

// Debian's ansilove draws the art file and finds its record: it prints the
// record's fields, and no word that there is none.
TEST(AnsiArt, AnsiloveRendersTheFileAndReadsItsRecord) {
  TSC_SKIP_WITHOUT("ansilove");
  const std::string ansilove = tsc::test::find_on_path("ansilove");
  tsc::test::TempDir dir;
  dir.write("callers.ans", ansi_art_file(every_code(), "CALLERS.BBS", "11/02/26"));
  tsc::test::RunResult r =
      tsc::test::run_program(ansilove, {"-o", dir.file("callers.png"), dir.file("callers.ans")});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // Both streams are joined, so the test does not depend on which one ansilove uses for its
  // report.
  const std::string said = r.out + r.err;
  EXPECT_EQ(said.find("does not have a SAUCE record"), std::string::npos) << said;
  EXPECT_NE(said.find("CALLERS.BBS"), std::string::npos) << said;
  EXPECT_NE(said.find("tsc-show"), std::string::npos) << said;
  std::string png = dir.read("callers.png");
  // The eight bytes that open every PNG file show that a picture was really drawn.
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace
}  // namespace tsc::show
