#include "viewer/send_to_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/output_test_bench.h"
#include "viewer/screen/keyboard.h"
#include "viewer/support/screen_test.h"

namespace tsc::viewer {
namespace {

using test::OutputBench;
using test::screens_with_row25;
using tsc::test::TempDir;

const Key kEnter = ordinary(kKeyEnter);
const Key kEsc = ordinary(kKeyEsc);

// The whole manual to the named file, and then any further answers.
std::vector<Key> save_keys(std::string_view name, std::vector<Key> then = {}) {
  std::vector<Key> keys{ordinary('W')};
  for (const Key k : typed(name)) keys.push_back(k);
  keys.push_back(kEnter);
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

constexpr std::string_view kOverwrite = " File already exists, Overwrite? (Y/N) Y ";

// Bare names are files in the current directory, as the reader types them.
class SendToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  void save(OutputBench& b, const std::vector<Key>& keys) {
    b.platform.add(keys);
    run_send_to_file(b.ctx);
    EXPECT_EQ(b.platform.keys_left(), 0u);
  }

  TempDir dir;

 private:
  std::filesystem::path previous_;
};

TEST_F(SendToFile, WritesTwoEmptyLinesThenTheLinesWithCodesAsAngleBrackets) {
  OutputBench b("{b}ABC{/b}\n{tab}X\n");
  const CellGrid pager = b.screen.grid;
  save(b, save_keys("out.txt"));
  EXPECT_EQ(dir.read("out.txt"), "\r\n\r\n<ABC>\r\n        X\r\n");
  EXPECT_EQ(dir.read("out.txt").size(), 22u);
  EXPECT_EQ(b.screen.grid.cells, pager.cells);
  EXPECT_EQ(b.ctx.file_name, "out.txt");
}

TEST_F(SendToFile, LeavesOutTheHiddenMarkerAndPutsTheMarginFirst) {
  OutputBench b("#margin 3\n#fragments on\n{u}{/u}{i}{/i}\nhidden~marker{xFF}\n{f: the} end\n");
  save(b, save_keys("out.txt"));
  EXPECT_EQ(dir.read("out.txt"), "\r\n\r\n   <><>\r\n   hiddenmarker\xFF\r\n    the end\r\n");
}

TEST_F(SendToFile, AManualWithoutLinesGivesJustTheTwoEmptyLines) {
  OutputBench b("# nothing\n");
  save(b, save_keys("empty.txt"));
  EXPECT_EQ(dir.read("empty.txt"), "\r\n\r\n");
}

TEST_F(SendToFile, TheScopeChoosesTheLines) {
  OutputBench b("one\n#start\ntwo\nthree\n#start\nfour\n", 3);
  save(b, {ordinary('S'), ordinary('x'), kEnter});
  EXPECT_EQ(dir.read("x"), "\r\n\r\ntwo\r\nthree\r\n");
}

TEST_F(SendToFile, ShowsTheNameInCapitalsWhileSending) {
  OutputBench b("a\nb\n");
  save(b, save_keys("Mixed.txt"));
  EXPECT_TRUE(dir.exists("Mixed.txt"));
  ASSERT_EQ(b.platform.polled.size(), 2u);
  const std::string notice = " . . . sending text to MIXED.TXT ";
  for (const CellGrid& g : b.platform.polled) {
    EXPECT_EQ(row_text(g, 25, 1, static_cast<int>(notice.size())), notice);
    EXPECT_EQ(row_attrs(g, 25, 1, static_cast<int>(notice.size())),
              test::attr_run(0x1F, static_cast<int>(notice.size())));
  }
}

TEST_F(SendToFile, AnExistingFileIsReplacedOnlyAfterAYes) {
  struct Case {
    Key answer;
    bool replaced;
  };
  const Case cases[] = {
      {kEnter, true}, {ordinary('y'), true}, {ordinary('n'), false}, {kEsc, false}};
  for (const Case& c : cases) {
    dir.write("old.txt", "old content");
    OutputBench b("new\n");
    save(b, save_keys("old.txt", {ordinary('x'), test::extended('Y'), c.answer}));
    EXPECT_EQ(dir.read("old.txt"), c.replaced ? "\r\n\r\nnew\r\n" : "old content")
        << int(c.answer.code);
    const CellGrid& asking = b.platform.shown.at(b.platform.shown.size() - 3);
    EXPECT_EQ(row_text(asking, 25, 1, static_cast<int>(kOverwrite.size())), kOverwrite);
    EXPECT_EQ(asking.cursor_col, static_cast<int>(kOverwrite.size()) - 1);
    EXPECT_TRUE(asking.cursor_shape.visible());
    EXPECT_FALSE(b.screen.grid.cursor_shape.visible());
  }
}

TEST_F(SendToFile, ANameInOtherLetterCaseIsTheExistingFile) {
  dir.write("REPORT.TXT", "old");
  OutputBench b("new\n");
  save(b, save_keys("report.txt", {kEnter}));
  EXPECT_EQ(dir.read("REPORT.TXT"), "\r\n\r\nnew\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("report.txt")));
}

TEST_F(SendToFile, SaysWhenTheFileCannotBeCreated) {
  ASSERT_EQ(::mkdir(dir.file("a dir").c_str(), 0755), 0);
  // A missing directory, a directory of that name (not asked about: it is no
  // file to overwrite), and an empty name.
  for (const std::string name : {"missing/out.txt", "a dir", ""}) {
    OutputBench b("a\n");
    const CellGrid pager = b.screen.grid;
    save(b, save_keys(name, {kEsc}));
    EXPECT_EQ(screens_with_row25(b.platform, "  Cannot create " + name + ".  Press Esc.  "), 1)
        << name;
    EXPECT_EQ(screens_with_row25(b.platform, "Overwrite?"), 0) << name;
    EXPECT_EQ(b.screen.grid.cells, pager.cells);
  }
}

TEST_F(SendToFile, APipeThatNobodyReadsCannotBeCreatedRatherThanHangingTheViewer) {
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  OutputBench b("a\n");
  save(b, save_keys("fifo", {kEnter, kEsc}));
  EXPECT_EQ(screens_with_row25(b.platform, "  Cannot create fifo.  Press Esc.  "), 1);
}

TEST_F(SendToFile, EscWhileWritingDeletesTheFile) {
  for (const bool existed : {false, true}) {
    if (existed) dir.write("part.txt", "old content");
    OutputBench b("1\n2\n3\n4\n5\n", 2);
    const CellGrid pager = b.screen.grid;
    std::vector<Key> keys = save_keys("part.txt");
    if (existed) keys.push_back(kEnter);
    keys.push_back(ordinary('x'));  // dropped
    keys.push_back(kEsc);
    b.platform.quiet_polls = 1;
    save(b, keys);
    EXPECT_FALSE(dir.exists("part.txt")) << existed;
    EXPECT_EQ(b.platform.polled.size(), 3u);
    EXPECT_EQ(b.screen.grid.cells, pager.cells);
  }
}

// The viewer ended while the file is written (Ctrl-C): the file goes as
// after Esc, and the end goes on to the viewer's own.
TEST_F(SendToFile, TheViewerEndingWhileWritingDeletesTheFile) {
  OutputBench b("1\n2\n3\n4\n5\n", 2);
  b.platform.add(save_keys("part.txt", {test::kReaderEnds}));
  b.platform.quiet_polls = 1;
  EXPECT_THROW(run_send_to_file(b.ctx), ReaderEnds);
  EXPECT_FALSE(dir.exists("part.txt"));
}

// Esc while writing deletes only a plain file that this run created or
// emptied. A pipe with a reader and a device node named as the file stay; so
// does a link, whose file is emptied by the save but not deleted. All of them are made in
// the scratch directory, never in the real /dev.
TEST_F(SendToFile, EscWhileWritingLeavesWhatIsNotAPlainFileOfItsOwn) {
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  // The reader that lets the pipe be opened; it never reads, the pipe holds
  // the few lines.
  const int reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  dir.write("target.txt", "old content");
  ASSERT_EQ(::symlink("target.txt", dir.file("link").c_str()), 0);
  std::vector<std::string> names = {"fifo", "link"};
  // A node of the null device, as the system's /dev/null is.
  const bool device_made = ::mknod(dir.file("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  if (device_made) names.push_back("null");

  for (const std::string& name : names) {
    OutputBench b("1\n2\n3\n4\n5\n");
    // The name exists: Enter at the overwrite question, then Esc while
    // writing.
    save(b, save_keys(name, {kEnter, kEsc}));
    struct stat st {};
    EXPECT_EQ(::lstat(dir.file(name).c_str(), &st), 0) << name << " was deleted";
  }
  ::close(reader);
  // The link's file was emptied by the save and keeps the line written before
  // the Esc.
  EXPECT_EQ(dir.read("target.txt"), "\r\n\r\n1\r\n");
  if (!device_made) {
    GTEST_SKIP() << "mknod needs root (and a file system that allows device nodes): the device "
                    "case was not run";
  }
}

TEST_F(SendToFile, EscBeforeWritingChangesNothing) {
  dir.write("keep.txt", "kept");
  struct Case {
    const char* where;
    std::vector<Key> keys;
    std::string name_after;
  };
  const Case cases[] = {
      {"scope", {kEsc}, "earlier.txt"},
      {"file name",
       {ordinary('W'), ordinary('n'), ordinary('e'), ordinary('w'), kEsc},
       "earlier.txt"},
      {"overwrite", save_keys("keep.txt", {kEsc}), "keep.txt"},
  };
  for (const Case& c : cases) {
    OutputBench b("a\n");
    b.ctx.file_name = "earlier.txt";
    save(b, c.keys);
    EXPECT_FALSE(dir.exists("new")) << c.where;
    EXPECT_EQ(dir.read("keep.txt"), "kept") << c.where;
    EXPECT_EQ(b.ctx.file_name, c.name_after) << c.where;
    EXPECT_TRUE(b.platform.polled.empty()) << c.where;
  }
}

TEST_F(SendToFile, TheNameTypedLastIsOfferedNextTimeAfterACancelOrAFailure) {
  dir.write("kept.txt", "kept");
  OutputBench b("a\n");
  // Cancelled at the overwrite question.
  save(b, save_keys("kept.txt", {ordinary('N')}));
  EXPECT_EQ(b.ctx.file_name, "kept.txt");
  // Failed creation.
  save(b, save_keys("missing/x.txt", {kEsc}));
  EXPECT_EQ(b.ctx.file_name, "missing/x.txt");
  // Esc at the name prompt keeps it, and Enter takes it as offered.
  b.platform.add({ordinary('W'), ordinary('q'), kEsc});
  run_send_to_file(b.ctx);
  EXPECT_EQ(b.ctx.file_name, "missing/x.txt");
  const std::size_t before = b.platform.shown.size();
  save(b, {ordinary('W'), kEnter, kEsc});
  EXPECT_EQ(row_text(b.platform.shown.at(before + 1), 25, 1, 35),
            " Filename to send to: missing/x.txt");
  EXPECT_EQ(screens_with_row25(b.platform, "  Cannot create missing/x.txt."), 2);
}

TEST_F(SendToFile, AFullDiskIsAWriteErrorAlsoWhenItShowsOnlyAtTheClose) {
  ASSERT_EQ(::symlink("/dev/full", dir.file("full").c_str()), 0);
  struct Case {
    const char* what;
    std::string source;
  };
  const Case cases[] = {
      {"fits in the buffer, fails at the close", "a\nb\n"},
      {"fills the buffer", "#blank 2000\n"},
  };
  for (const Case& c : cases) {
    OutputBench b(c.source);
    const CellGrid pager = b.screen.grid;
    b.platform.typing_ahead = false;  // the Esc is for the message
    // The link is an existing file, so the reader is asked first.
    save(b, save_keys("full", {kEnter, kEsc}));
    EXPECT_EQ(screens_with_row25(b.platform, "  File write error.  Press Esc.  "), 1) << c.what;
    EXPECT_EQ(b.screen.grid.cells, pager.cells) << c.what;
  }
}

TEST_F(SendToFile, AWriteFailureStopsAtTheLineThatFilledTheBuffer) {
  ASSERT_EQ(::symlink("/dev/full", dir.file("full").c_str()), 0);
  // 2 + 10 bytes a line: the 86th line is the one that finds the buffer full.
  std::string source;
  for (int i = 0; i < 300; ++i) source += "0123456789\n";
  OutputBench lines(source);
  lines.platform.typing_ahead = false;
  save(lines, save_keys("full", {kEnter, kEsc}));
  EXPECT_EQ(lines.platform.polled.size(), 86u);
  EXPECT_EQ(screens_with_row25(lines.platform, "  File write error.  Press Esc.  "), 1);
}

}  // namespace
}  // namespace tsc::viewer
