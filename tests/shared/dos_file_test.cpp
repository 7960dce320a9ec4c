#include "shared/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "shared/run_time_stop.h"
#include "shared/text_file.h"
#include "support/temp_dir.h"

namespace tsc {
namespace {

class DosFile : public ::testing::Test {
 protected:
  // The stop's text and the file it names.
  std::string stop_text_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const RunTimeStop& s) {
      return s.text() + ": " + s.file();
    }
    // A call that does not stop gives this text, so a missing stop shows up as a mismatch.
    return "no stop";
  }
  test::TempDir dir_;
  // Built from dir_.path(), so it must stay declared after dir_; it is also destroyed first, while
  // dir_ still exists.
  tsc::test::InDirectory inside_{dir_.path()};
};

TEST_F(DosFile, NamesMatchWithoutRegardToCase) {
  const auto found = [](std::string_view name) {
    int err = -1;
    std::string path = resolve_dos_name(name, err);
    EXPECT_EQ(err, 0) << name;
    return path;
  };
  dir_.write("BBSTSC.CFG", "x");
  EXPECT_EQ(found("bbstsc.cfg"), "BBSTSC.CFG");
  EXPECT_EQ(found("BBSTSC.CFG"), "BBSTSC.CFG");
  EXPECT_EQ(found("new.bbs"), "new.bbs");
  EXPECT_EQ(found("nodir/new.bbs"), "nodir/new.bbs");
  // The exact spelling wins; otherwise the first in byte order.
  dir_.write("bbstsc.cfg", "y");
  EXPECT_EQ(found("bbstsc.cfg"), "bbstsc.cfg");
  dir_.write("Bbstsc.Cfg", "z");
  EXPECT_EQ(found("BBSTSC.cfg"), "BBSTSC.CFG");
  ASSERT_EQ(mkdir("Sub", 0755), 0);
  dir_.write("Sub/Out.Txt", "");
  EXPECT_EQ(found("Sub/OUT.TXT"), "Sub/Out.Txt");
}

TEST_F(DosFile, ANewFileTakesTheNameOfAnEntryOfAnyCase) {
  dir_.write("callers.bbs", "old content");
  {
    OutputFile out("CALLERS.BBS");
    out.write("new");
    out.close();
  }
  EXPECT_EQ(dir_.read("callers.bbs"), "new");
  EXPECT_FALSE(dir_.exists("CALLERS.BBS"));
}

TEST_F(DosFile, FailuresCarryTheDosTextsAndTheFileAsItWasOpened) {
  ASSERT_EQ(mkdir("CALLERS.BBS", 0755), 0);
  ASSERT_EQ(symlink("/dev/full", "FULL.BBS"), 0);
  // Reading the first page of this process's memory, which nothing maps.
  ASSERT_EQ(symlink("/proc/self/mem", "MEM.LOG"), 0);
  EXPECT_EQ(stop_text_of([] { InputFile f("ACTIVITY.1"); }), "File not found: ACTIVITY.1");
  EXPECT_EQ(stop_text_of([] { InputFile f("activity.1", "ACTIVITY.1"); }),
            "File not found: ACTIVITY.1");
  // A directory is refused at the open, not at the first read.
  EXPECT_EQ(stop_text_of([] { InputFile f("callers.bbs"); }),
            "Path/File access error: callers.bbs");
  // The system gives ENOENT for a missing directory as well as for a missing file, and ENOENT by
  // itself maps to "File not found", so the two cases have to be told apart by more than the
  // errno.
  EXPECT_EQ(stop_text_of([] { InputFile f("nodir/ACTIVITY.1"); }),
            "Path not found: nodir/ACTIVITY.1");
  EXPECT_EQ(stop_text_of([] {
              InputFile f("mem.log");
              char buf[16];
              f.read(buf, sizeof buf);
            }),
            "Device I/O error: mem.log");
  EXPECT_EQ(stop_text_of([] { OutputFile f("nodir/x"); }), "Path not found: nodir/x");
  EXPECT_EQ(stop_text_of([] { OutputFile f("callers.bbs"); }),
            "Path/File access error: callers.bbs");
  EXPECT_EQ(stop_text_of([] {
              OutputFile f("FULL.BBS");
              f.write("line\r\n");
              f.close();
            }),
            "Disk full: FULL.BBS");
  // Nothing is closed here, so with this much data the stop has to come from write() itself.
  EXPECT_EQ(stop_text_of([] {
              OutputFile f("full.bbs");
              f.write(std::string(200000, 'x'));
            }),
            "Disk full: full.bbs");
  // The data of a file read item by item: its end is a stop about that file.
  dir_.write("TWO.CFG", "OFF\r\n");
  EXPECT_EQ(stop_text_of([] {
              InputFile f("two.cfg");
              ByteReader bytes(f);
              read_text_item(bytes);
              read_text_item(bytes);
            }),
            "Input past end of file: two.cfg");
}

// The old file is replaced whole: until the new one is complete and closed, it
// is there as it was, and a file never closed (a stop) leaves it so, with
// nothing beside it. The new file keeps the old one's permission bits; a second
// hard link of the old file is left with the old list.
TEST_F(DosFile, AnOldFileStaysAsItWasUntilTheNewOneIsClosed) {
  struct Case {
    const char* what;
    std::string old_bytes, new_bytes;
    bool closed;  // else a stop leaves it to the destructor
  };
  const Case cases[] = {
      {"longer old file, closed", std::string(70000, 'o'), "new list\r\n", true},
      {"longer old file, a stop", std::string(70000, 'o'), "new", false},
      {"nothing written before a stop", "old list\r\n", "", false},
      {"shorter old file, closed", "old", std::string(200000, 'n'), true},
      {"shorter old file, a stop", "old", std::string(200000, 'n'), false},
  };
  for (const Case& c : cases) {
    dir_.write("CALLERS.BBS", c.old_bytes);
    ASSERT_EQ(chmod("CALLERS.BBS", 0640), 0);
    ASSERT_EQ(link("CALLERS.BBS", "SECOND.BBS"), 0);
    {
      OutputFile out("CALLERS.BBS");
      out.write(c.new_bytes);
      EXPECT_EQ(dir_.read("CALLERS.BBS"), c.old_bytes) << c.what;
      if (c.closed) out.close();
    }
    EXPECT_EQ(dir_.read("CALLERS.BBS"), c.closed ? c.new_bytes : c.old_bytes) << c.what;
    EXPECT_EQ(dir_.read("SECOND.BBS"), c.old_bytes) << c.what;
    struct stat st;
    ASSERT_EQ(stat("CALLERS.BBS", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << c.what;
    ASSERT_EQ(unlink("SECOND.BBS"), 0);
    ASSERT_EQ(unlink("CALLERS.BBS"), 0);
    // Nothing else is left in the directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << c.what;
  }
}

TEST(DosErrorText, ErrnoMapsToTheDosTexts) {
  EXPECT_STREQ(dos_error_text(ENOENT), "File not found");
  EXPECT_STREQ(dos_error_text(EACCES), "Path/File access error");
  EXPECT_STREQ(dos_error_text(EPERM), "Path/File access error");
  EXPECT_STREQ(dos_error_text(EISDIR), "Path/File access error");
  EXPECT_STREQ(dos_error_text(EROFS), "Path/File access error");
  EXPECT_STREQ(dos_error_text(ETXTBSY), "Path/File access error");
  EXPECT_STREQ(dos_error_text(ENOSPC), "Disk full");
  EXPECT_STREQ(dos_error_text(EDQUOT), "Disk full");
  EXPECT_STREQ(dos_error_text(EFBIG), "Disk full");
  EXPECT_STREQ(dos_error_text(ENOMEM), "Out of memory");
  EXPECT_STREQ(dos_error_text(ENOTDIR), "Path not found");
}

}  // namespace
}  // namespace tsc
