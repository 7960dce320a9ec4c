/*
 * Runs run_print over small manuals with scripted answers and compares the exact bytes that reach
 * the printer, and the screens shown on the way, with expected ones. The PrintRun fixture points
 * TSC_PRINTER at a file in a scratch directory; print() builds the device from that setting,
 * queues the keys, runs and reads the file back. Expected output is put together from a
 * page-length string, header() and crlf(). Runs append to the file, so a test that prints more
 * than once and expects output each time unlinks it in between.
 */
#include "viewer/print_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/output_test_bench.h"
#include "viewer/printer.h"
#include "viewer/screen/keyboard.h"
#include "viewer/support/screen_test.h"

namespace tsc::viewer {
namespace {

using test::OutputBench;
using test::screens_with_row25;
using tsc::test::TempDir;

// The page length offered by each page-length prompt: the field as it stands
// on the screen right after each scope question.
std::vector<std::string> offered_page_lengths(const test::ScriptedPlatform& p) {
  const std::string prompt = " Printing page length: ";
  std::vector<std::string> offered;
  // Screens are looked at in pairs, the scope question and the one after it, so the loop stops one
  // short of the end. A following screen without the prompt, as after Esc, is skipped.
  for (std::size_t i = 0; i + 1 < p.shown.size(); ++i) {
    if (row_text(p.shown[i], 25).find("<S>ection only") == std::string::npos) continue;
    const std::string row = row_text(p.shown[i + 1], 25);
    if (!row.starts_with(prompt)) continue;
    // The field is 37 columns wide. Cutting at the first blank leaves the offered value alone, so
    // a field holding 66 and 35 blanks gives "66".
    std::string field = row.substr(prompt.size(), 37);
    offered.push_back(field.substr(0, field.find(' ')));
  }
  return offered;
}

const Key kEnter = ordinary(kKeyEnter);
const Key kEsc = ordinary(kKeyEsc);

std::string crlf(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "\r\n";
  return out;
}

// A page-number header as the printer must get it.
std::string header(int page) {
  // The number ends in column 73 whatever its length: page 1 gets 72 blanks before it and page 100
  // gets 70. With the six line ends the header takes up six lines of the page.
  const std::string number = std::to_string(page);
  return std::string(73 - number.size(), ' ') + number + "." + crlf(6);
}

const std::string kHpLength66 = "\x1B&l66P";
// The Epson length is a single byte after ESC C, and 66 is 0x42, the letter B. The literal is
// split because C and B are hex digits and would otherwise be read as part of the \x1B escape.
const std::string kEpsonLength66 =
    "\x1B"
    "CB";

// Keys for a print run: printer kind, whole manual, a page length, no pause.
std::vector<Key> run_keys(char kind, std::string_view page_length = "") {
  // An empty page_length leaves just Enter, which takes the offered 66. A typed length replaces
  // the offered one instead of being added to it, and the final N declines the pause.
  std::vector<Key> keys{ordinary(kind), ordinary('W')};
  for (const Key k : typed(page_length)) keys.push_back(k);
  keys.push_back(kEnter);
  keys.push_back(ordinary('N'));
  return keys;
}

// Print runs go to a file named in TSC_PRINTER, as a reader would set it.
class PrintRun : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("TSC_PRINTER", dir.file("lpt1.prn").c_str(), 1); }
  void TearDown() override { ::unsetenv("TSC_PRINTER"); }

  // Runs one print run over the manual with the keys; gives what was printed.
  std::string print(OutputBench& b, const std::vector<Key>& keys) {
    // The device is local to this call, so the context's pointer to it is cleared again before
    // returning; otherwise the bench would keep a dangling pointer.
    PrinterDevice printer(printer_from_environment());
    b.ctx.printer = &printer;
    b.platform.add(keys);
    run_print(b.ctx);
    // All keys must be used up: a key left over means that the run asked fewer questions than the
    // test answered.
    EXPECT_EQ(b.platform.keys_left(), 0u);
    b.ctx.printer = nullptr;
    // This reads lpt1.prn even when a test has pointed TSC_PRINTER elsewhere; such tests ignore
    // the result and check the screens or their own file.
    return tsc::test::read_file(dir.file("lpt1.prn"));
  }

  TempDir dir;
};

TEST_F(PrintRun, TwoLinesOnEitherPrinterAreOnePageOf66Lines) {
  // A page of 66 is 6 header lines, 2 text lines and 58 line ends to fill it. The tab reaches the
  // printer as 8 blanks.
  const std::string page_rest = header(1) + "ABC\r\n" + std::string(8, ' ') + "X\r\n" + crlf(58);
  {
    OutputBench b("ABC\n{tab}X\n");
    EXPECT_EQ(print(b, run_keys('H')), kHpLength66 + page_rest);
  }
  ::unlink(dir.file("lpt1.prn").c_str());
  {
    OutputBench b("ABC\n{tab}X\n");
    EXPECT_EQ(print(b, run_keys('e')), kEpsonLength66 + page_rest);
  }
}

TEST_F(PrintRun, MarkupBecomesThePrintersControlStrings) {
  struct Case {
    char kind;
    std::string length;
    std::string bold_line;
    std::string styled_line;
  };
  // The Epson strings are cut after \x1B wherever a hex digit follows, such as E, F, 4 or 5. The
  // zero byte that ends underlining is added as a char, since a plain literal turned into a string
  // would stop there.
  const Case cases[] = {
      {'H', kHpLength66,
       "\x1B(s5B"
       "A\x1B(s0B\r\n",
       "  \x1B&dDx\x1B&d@~\xFF\x1B(s1Sy\x1B(s0S the\r\n"},
      {'E', kEpsonLength66,
       "\x1B"
       "EA\x1B"
       "F\r\n",
       std::string("  \x1B-\x01x\x1B-") + '\0' +
           "~\xFF\x1B"
           "4y\x1B"
           "5 the\r\n"},
  };
  for (const Case& c : cases) {
    ::unlink(dir.file("lpt1.prn").c_str());
    {
      OutputBench bold("{b}A{/b}\n");
      EXPECT_EQ(print(bold, run_keys(c.kind)), c.length + header(1) + c.bold_line + crlf(59))
          << c.kind;
    }
    ::unlink(dir.file("lpt1.prn").c_str());
    // The margin goes before every text line, never before the header; the
    // hidden marker and bytes above 127 go as they are, fragments written out.
    OutputBench styled("#margin 2\n#fragments on\n{u}x{/u}~{xFF}{i}y{/i}{f: the}\n");
    EXPECT_EQ(print(styled, run_keys(c.kind)), c.length + header(1) + c.styled_line + crlf(59))
        << c.kind;
  }
}

TEST_F(PrintRun, PageLength13PrintsOneLinePerPage) {
  OutputBench epson("a\nb\nc\n");
  // Length 13 is 6 header lines, 1 text line and 6 lines at the foot. On the Epson a form feed
  // ends each page that has a successor, and the last page is filled with line ends.
  EXPECT_EQ(print(epson, run_keys('E', "13")),
            "\x1B"
            "C\x0D" +
                header(1) + "a\r\n\f" + header(2) + "b\r\n\f" + header(3) + "c\r\n" + crlf(6));
  ::unlink(dir.file("lpt1.prn").c_str());
  OutputBench hp("a\nb\n");
  // The HP run has no form feed: page 1 is filled with 6 line ends just like the last page, and
  // header 2 follows directly.
  EXPECT_EQ(print(hp, run_keys('H', "13")),
            "\x1B&l13P" + header(1) + "a\r\n" + crlf(6) + header(2) + "b\r\n" + crlf(6));
}

TEST_F(PrintRun, APageEndIsSentOnlyWhenAnotherLineFollows) {
  // 54 lines fill the page exactly, 66 less 6 for the header and 6 for the foot. No line follows,
  // so there is neither a form feed nor a second header.
  OutputBench full_page("#blank 54\n");
  EXPECT_EQ(print(full_page, run_keys('E')), kEpsonLength66 + header(1) + crlf(54) + crlf(6));
  ::unlink(dir.file("lpt1.prn").c_str());
  OutputBench one_more("#blank 55\n");
  EXPECT_EQ(print(one_more, run_keys('E')),
            kEpsonLength66 + header(1) + crlf(54) + "\f" + header(2) + crlf(1) + crlf(59));
}

TEST_F(PrintRun, AManualWithoutLinesStillGetsAFilledPage) {
  OutputBench b("# no lines at all\n");
  ASSERT_EQ(b.manual.store().line_count(), 0);
  // With no text lines all 60 lines below the header are fill, so the printer still moves on by a
  // whole page.
  EXPECT_EQ(print(b, run_keys('E')), kEpsonLength66 + header(1) + crlf(60));
}

TEST_F(PrintRun, PageNumbersOf100AndMoreStillEndAtColumn73) {
  OutputBench b("#blank 101\n");
  const std::string printed = print(b, run_keys('E', "13"));
  // One line per page makes 101 pages. The form feed in the searched text pins the blanks to the
  // start of the line, so a header with one blank too many would not match.
  EXPECT_NE(printed.find("\f" + std::string(71, ' ') + "99.\r\n"), std::string::npos);
  EXPECT_NE(printed.find("\f" + std::string(70, ' ') + "100.\r\n"), std::string::npos);
  EXPECT_TRUE(printed.ends_with("\f" + header(101) + crlf(1) + crlf(6)));
}

TEST_F(PrintRun, EnterAtEveryQuestionPrintsTheTopLinesSectionOnAnEpsonPausing) {
  // The 2 puts the top line in the section with "one" and "two". Four Enters take the offered
  // answers for printer kind, scope, page length and pause; a single page brings no question about
  // a next one.
  OutputBench b("before\n#start\none\ntwo\n#start\nafter\n", 2);
  const std::string printed = print(b, {kEnter, kEnter, kEnter, kEnter});
  EXPECT_EQ(printed, kEpsonLength66 + header(1) + "one\r\ntwo\r\n" + crlf(58));
}

TEST_F(PrintRun, ShowsTheNoticeWhilePrintingAndGivesTheStatusLineBack) {
  OutputBench b("a\nb\n");
  const CellGrid pager = b.screen.grid;
  print(b, run_keys('E'));
  // Each poll for Esc leaves a copy of the screen in polled, and two lines make two polls, so the
  // notice is checked at both.
  ASSERT_EQ(b.platform.polled.size(), 2u);
  for (const CellGrid& g : b.platform.polled) {
    EXPECT_EQ(row_text(g, 25, 1, 34), "  PRINTING (press Esc to cancel)  ");
    EXPECT_EQ(row_attrs(g, 25, 1, 34), test::attr_run(0x1E, 34));
  }
  EXPECT_EQ(b.screen.grid.cells, pager.cells);
  EXPECT_FALSE(b.screen.grid.cursor_shape.visible());
}

TEST_F(PrintRun, AsksThePrinterKindWithTheCursorOnE) {
  OutputBench b("a\n");
  print(b, {extended('H'), ordinary('x'), kEsc});
  const std::string question =
      " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
  const CellGrid& asking = b.platform.shown.front();
  EXPECT_EQ(row_text(asking, 25, 1, static_cast<int>(question.size())), question);
  EXPECT_EQ(asking.at(1, 25).attr, 0x1F);
  // Columns count from 1 and the question ends in a blank after the E, so the E stands one column
  // before the end of the text.
  EXPECT_EQ(asking.cursor_col, static_cast<int>(question.size()) - 1);
  EXPECT_TRUE(asking.cursor_shape.visible());
  EXPECT_EQ(b.platform.shown.size(), 3u);  // the extended H and the x were not answers
}

TEST_F(PrintRun, EscBeforePrintingSendsNothing) {
  // Each case presses Esc one question later. They share one output file, so a byte sent by an
  // earlier case would also show up in the later ones.
  const std::vector<std::vector<Key>> cases = {
      {kEsc},                                // printer kind
      {ordinary('E'), kEsc},                 // scope
      {ordinary('E'), ordinary('W'), kEsc},  // page length
  };
  for (const auto& keys : cases) {
    OutputBench b("a\n");
    EXPECT_EQ(print(b, keys), "");
    EXPECT_TRUE(b.platform.polled.empty());
  }
}

TEST_F(PrintRun, EscWhilePrintingStopsBeforeTheNextLine) {
  OutputBench b("L1\nL2\nL3\nL4\n");
  std::vector<Key> keys = run_keys('E');
  keys.push_back(ordinary('x'));  // dropped
  keys.push_back(kEsc);
  // The first poll finds no key and L1 is printed, the second drops the x and L2 is printed, and
  // the third finds Esc before L3. A cancelled page gets no line ends to fill it.
  b.platform.quiet_polls = 1;
  const CellGrid pager = b.screen.grid;
  EXPECT_EQ(print(b, keys), kEpsonLength66 + header(1) + "L1\r\nL2\r\n");
  EXPECT_EQ(b.screen.grid.cells, pager.cells);
}

TEST_F(PrintRun, PausingAsksBeforeEachNewPage) {
  OutputBench b("a\nb\nc\n");
  std::vector<Key> keys{ordinary('E'), ordinary('W')};
  for (const Key k : typed("13")) keys.push_back(k);
  keys.push_back(kEnter);
  keys.push_back(ordinary('y'));    // pause after each page
  keys.push_back(kEnter);           // continue with page 2
  keys.push_back(ordinary('n'));    // but not with page 3
  b.platform.typing_ahead = false;  // the answers are for the questions
  const std::string printed = print(b, keys);
  // The form feed goes out before the question, so page 2 is already ended when the n arrives.
  // Nothing of page 3 is sent, not even its header.
  EXPECT_EQ(printed,
            "\x1B"
            "C\x0D" +
                header(1) + "a\r\n\f" + header(2) + "b\r\n\f");
  EXPECT_EQ(screens_with_row25(b.platform, " Continue with next page ? (Y/N) Y "), 2);
  // After a yes the notice is back while page 2 prints.
  ASSERT_EQ(b.platform.polled.size(), 3u);
  EXPECT_EQ(row_text(b.platform.polled[1], 25, 1, 34), "  PRINTING (press Esc to cancel)  ");
}

TEST_F(PrintRun, ARefusedPageLengthAsksTheScopeAgainAndOffersItOrElse66) {
  const Key backspace = ordinary(kKeyBackspace);
  struct Case {
    std::vector<Key> answer;
    std::string offered_next;
  };
  // A number outside the accepted range is offered again as typed, while an answer that is no
  // number falls back to 66. 12 is refused since header and foot alone take 12 lines.
  const Case cases[] = {
      {typed("12"), "12"},  {typed("200"), "200"},          {typed("-5"), "-5"},
      {typed("abc"), "66"}, {{backspace, backspace}, "66"},  // the field emptied
      {typed("1e2"), "66"},
  };
  for (const Case& c : cases) {
    ::unlink(dir.file("lpt1.prn").c_str());
    OutputBench b("a\n");
    std::vector<Key> keys{ordinary('H'), ordinary('W')};
    keys.insert(keys.end(), c.answer.begin(), c.answer.end());
    keys.push_back(kEnter);
    keys.push_back(ordinary('W'));  // the scope again
    for (const Key k : typed("20")) keys.push_back(k);
    keys.push_back(kEnter);
    keys.push_back(ordinary('N'));
    // The length string appears once, for the accepted 20, so a refused length sends nothing to
    // the printer. The 13 line ends are 20 less the header's 6 and one text line.
    EXPECT_EQ(print(b, keys), "\x1B&l20P" + header(1) + "a\r\n" + crlf(13)) << c.offered_next;
    EXPECT_EQ(offered_page_lengths(b.platform), (std::vector<std::string>{"66", c.offered_next}));
  }
}

TEST_F(PrintRun, ARefusedPageLengthTakenAgainIsRefusedAgain) {
  OutputBench b("a\n");
  // Enter on the offered 12 sends the same refused value back, so 12 is offered three times after
  // the first 66. Typing 13 then replaces it.
  std::vector<Key> keys{ordinary('E'), ordinary('W'), ordinary('1'), ordinary('2'), kEnter,
                        ordinary('W'), kEnter,  // 12 once more
                        ordinary('W'), kEnter,  // and again
                        ordinary('W'), ordinary('1'), ordinary('3'), kEnter,        ordinary('N')};
  EXPECT_EQ(print(b, keys),
            "\x1B"
            "C\x0D" +
                header(1) + "a\r\n" + crlf(6));
  EXPECT_EQ(offered_page_lengths(b.platform), (std::vector<std::string>{"66", "12", "12", "12"}));
}

TEST(PageLength, OnlyTheFirstEightCharactersAfterLeadingBlanksCount) {
  struct Case {
    const char* answer;
    std::optional<int> value;
  };
  // An empty value means that the answer is no number. The parser checks form, not page size: -7
  // comes through here, and the range is judged later. In "00000013999" the first eight characters
  // are 00000013, hence 13.
  const Case
      cases[] =
          {
              {"66", 66},       {"  13", 13},        {"+20", 20},
              {"-7", -7},       {"0012", 12},        {"", {}},
              {"   ", {}},      {"-", {}},           {"12 ", {}},
              {"1 2", {}},      {"x1", {}},          {"       5", 5},
              {"     66x", {}}, {"00000013999", 13},  // digits past the eighth are not read
              {"99999999", {}},                       // beyond a page-length count
          };
  for (const Case& c : cases) EXPECT_EQ(parse_page_length(c.answer), c.value) << c.answer;
}

TEST_F(PrintRun, APrinterThatIsNotReadyRingsAndSaysSo) {
  ::setenv("TSC_PRINTER", dir.file("missing/lpt1.prn").c_str(), 1);
  OutputBench b("a\n");
  const CellGrid pager = b.screen.grid;
  // The printer is tested before the first question, so the E meets the message and is ignored.
  // Both waits for a key show the message.
  print(b, {ordinary('E'), kEsc});  // the message ignores all but Esc
  EXPECT_EQ(b.platform.bells, 1);
  ASSERT_EQ(b.platform.shown.size(), 2u);
  EXPECT_EQ(row_text(b.platform.shown[0], 25, 1, 34), "  Printer not ready.  Press Esc.  ");
  EXPECT_EQ(b.screen.grid.cells, pager.cells);
}

// P with the default device missing: the bell and "Printer not ready", and
// no file where the device should be.
TEST_F(PrintRun, AMissingDefaultDeviceIsNotReady) {
  OutputBench b("a\n");
  // print() is bypassed because it takes the device from TSC_PRINTER, which the fixture sets; a
  // device named there would be created as a file instead of being reported as not ready.
  PrinterDevice printer(dir.file("lp0"), PrinterChoice::default_device);
  b.ctx.printer = &printer;
  b.platform.add(kEsc);
  run_print(b.ctx);
  b.ctx.printer = nullptr;
  EXPECT_EQ(b.platform.bells, 1);
  EXPECT_EQ(screens_with_row25(b.platform, "  Printer not ready.  Press Esc.  "), 1);
  EXPECT_FALSE(dir.exists("lp0"));
}

TEST(PrintRunWithoutPrinter, SaysThePrinterIsNotReady) {
  OutputBench b("a\n");
  b.platform.add(kEsc);
  run_print(b.ctx);
  EXPECT_EQ(b.platform.bells, 1);
  EXPECT_EQ(screens_with_row25(b.platform, "  Printer not ready.  Press Esc.  "), 1);
}

TEST_F(PrintRun, APrinterThatFailsDuringTheRunSaysSo) {
  ASSERT_EQ(::symlink("/dev/full", dir.file("full").c_str()), 0);
  // A command gone at once, one that takes every byte and then fails (a
  // print queue refusing the job), and a device that takes nothing.
  const std::string failing[] = {"|exit 3", "|cat >/dev/null; exit 3", dir.file("full")};
  for (const std::string& target : failing) {
    ::setenv("TSC_PRINTER", target.c_str(), 1);
    OutputBench b("#blank 300\n");
    std::vector<Key> keys = run_keys('E');
    keys.push_back(kEsc);  // for the message, not while printing
    // Without type-ahead the polls during printing do not see the queued Esc. It would otherwise
    // cancel the run, and the message would have no key to close it.
    b.platform.typing_ahead = false;
    print(b, keys);
    EXPECT_EQ(b.platform.bells, 1) << target;
    EXPECT_EQ(screens_with_row25(b.platform, "  Printer not ready.  Press Esc.  "), 1) << target;
  }
}

TEST_F(PrintRun, APipeGetsTheRunAsOneJob) {
  ::setenv("TSC_PRINTER", ("|cat > '" + dir.file("job") + "'").c_str(), 1);
  OutputBench b("ABC\n{tab}X\n");
  print(b, run_keys('H'));
  // The command's > empties the file each time it starts, so finding header, text and fill
  // together shows that one command received the whole run.
  EXPECT_EQ(tsc::test::read_file(dir.file("job")),
            kHpLength66 + header(1) + "ABC\r\n" + std::string(8, ' ') + "X\r\n" + crlf(58));
  EXPECT_EQ(b.platform.bells, 0);
}

}  // namespace
}  // namespace tsc::viewer
