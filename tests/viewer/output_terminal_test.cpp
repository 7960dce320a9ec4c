// Printing and saving from tsc-doc in a real terminal: the reader's keys
// through the pager, the bytes in the printer file and the saved file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"
#include "viewer/store/manual_store.h"
#include "viewer/support/tsc_doc_session.h"

namespace tsc::test {
namespace {

using namespace std::chrono_literals;

std::string crlf(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "\r\n";
  return out;
}

TmuxSession viewer_session(const TempDir& dir) {
  return TmuxSession("\"" + bin_path("tsc-doc") + "\"", dir.path(), 80, 25, "tmux-256color",
                     {"LANG=C.UTF-8", "TSC_PRINTER=" + dir.file("lpt1.prn")});
}

TEST(OutputTerminal, TSavesTheWholeManualToTheNamedFile) {
  TSC_SKIP_WITHOUT("tmux");
  const viewer::ManualStore store = viewer::ManualStore::built_in();
  const std::string margin(store.left_margin(), ' ');
  // The saved file opens with two empty lines before the first line of text.
  std::string expected = "\r\n\r\n";
  for (int n = 1; n <= store.line_count(); ++n) {
    // The shipped manual has no markup codes and no hidden markers.
    expected += margin + store.fetch_line_text(static_cast<std::uint16_t>(n), true) + "\r\n";
  }

  TempDir dir;
  TmuxSession t = viewer_session(dir);
  // The built-in manual opens in its menu, which would take the keys meant for the pager.
  ASSERT_TRUE(leave_start_menu(t));
  t.send_keys({"t"});
  // Each answer is sent only once its question is on the screen, so a slow start cannot put a key
  // into the wrong prompt.
  ASSERT_TRUE(t.wait_for_text("<W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S"));
  t.send_keys({"w"});
  ASSERT_TRUE(t.wait_for_text(" Filename to send to: "));
  t.send_text("manual.txt");
  t.send_keys({"Enter"});
  EXPECT_EQ(wait_for_file(dir.file("manual.txt"), expected), expected);
  EXPECT_TRUE(t.wait_for_text(" Line:     1"));
  t.send_keys({"q"});
  ASSERT_TRUE(t.wait_for_exit());
}

TEST(OutputTerminal, PPrintsTheWholeManualToThePrinterFile) {
  TSC_SKIP_WITHOUT("tmux");
  const viewer::ManualStore store = viewer::ManualStore::built_in();
  const std::string margin(store.left_margin(), ' ');
  const auto header = [](int page) {
    const std::string number = std::to_string(page);
    // The number ends in column 73 whatever its length: page 12 gets 71 blanks. The six line ends
    // make the header 6 lines deep.
    return std::string(73 - number.size(), ' ') + number + "." + crlf(6);
  };
  // Epson, 66-line pages of 54 text lines each, the last page filled up.
  std::string expected =
      "\x1B"
      "CB" +
      header(1);
  int on_page = 0;
  int page = 1;
  for (int n = 1; n <= store.line_count(); ++n) {
    // The break comes before a line that no longer fits, not after the 54th, so a manual that ends
    // on a full page starts no empty one.
    if (on_page == 54) {
      expected += "\f" + header(++page);
      on_page = 0;
    }
    expected += margin + store.fetch_line_text(static_cast<std::uint16_t>(n), true) + "\r\n";
    ++on_page;
  }
  // Header, text and filling add up to 66 lines: with 10 lines on the last page, 6 + 10 + 50.
  expected += crlf(60 - on_page);

  TempDir dir;
  TmuxSession t = viewer_session(dir);
  ASSERT_TRUE(leave_start_menu(t));
  t.send_keys({"p"});
  ASSERT_TRUE(t.wait_for_text("<E>pson dot matrix compatible ? E"));
  t.send_keys({"e"});
  ASSERT_TRUE(t.wait_for_text("(or Esc) S"));
  t.send_keys({"w"});
  ASSERT_TRUE(t.wait_for_text(" Printing page length: 66"));
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text(" Pause after each page ? (Y/N) Y"));
  t.send_keys({"n"});
  EXPECT_EQ(wait_for_file(dir.file("lpt1.prn"), expected), expected);
  EXPECT_TRUE(t.wait_for_text(" Line:     1"));
  t.send_keys({"q"});
  ASSERT_TRUE(t.wait_for_exit());
}

}  // namespace
}  // namespace tsc::test
