/*
 * Checks file opening, reading and writing under DOS rules: names match in any letter case, and a
 * failure becomes a RunTimeStop carrying a DOS text and the file's name. The fixture makes a
 * temporary directory the working directory, so the tests can use bare names. Real failures are
 * provoked with directories, missing paths and links to devices, and stop_text_of turns each stop
 * into one string to compare. The writing tests look at the bytes left on disk, both after close()
 * and when only the destructor runs.
 */
#include "shared/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  dir_.write("BBSTSC.CFG", "x");
  EXPECT_EQ(resolve_dos_name("bbstsc.cfg"), "BBSTSC.CFG");
  EXPECT_EQ(resolve_dos_name("BBSTSC.CFG"), "BBSTSC.CFG");
  // With no match the name comes back as given, which is what a file still to be created needs.
  EXPECT_EQ(resolve_dos_name("new.bbs"), "new.bbs");
  // The exact spelling wins; otherwise the first in byte order.
  dir_.write("bbstsc.cfg", "y");
  EXPECT_EQ(resolve_dos_name("bbstsc.cfg"), "bbstsc.cfg");
  dir_.write("Bbstsc.Cfg", "z");
  // Three spellings exist and none is exact. Capitals sort before small letters in byte order, so
  // BBSTSC.CFG comes before Bbstsc.Cfg and bbstsc.cfg.
  EXPECT_EQ(resolve_dos_name("BBSTSC.cfg"), "BBSTSC.CFG");
  ASSERT_EQ(mkdir("Sub", 0755), 0);
  dir_.write("Sub/Out.Txt", "");
  EXPECT_EQ(resolve_dos_name("Sub/OUT.TXT"), "Sub/Out.Txt");
}

TEST_F(DosFile, CreatingEmptiesTheEntryOfAnyCase) {
  dir_.write("callers.bbs", "old content");
  {
    OutputFile out("CALLERS.BBS");
    out.write("new");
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

TEST_F(DosFile, WhatWasWrittenStaysWhenTheFileIsNotClosedExplicitly) {
  {
    OutputFile out("A.TXT");
    out.write("kept");
  }
  EXPECT_EQ(dir_.read("A.TXT"), "kept");
}

TEST_F(DosFile, AnOldFileIsWrittenOverAndCutToWhatThisRunWrote) {
  struct Case {
    const char* what;
    std::string old_bytes, new_bytes;
    bool closed;  // else a stop leaves it to the destructor
  };
  const Case cases[] = {
      {"longer old file, closed", std::string(70000, 'o'), "new list\r\n", true},
      {"longer old file, a stop", std::string(70000, 'o'), "new", false},
      {"nothing written before a stop", "old list\r\n", "", false},
      {"shorter old file", "old", std::string(70000, 'n'), true},
      {"same length", "old", "new", true},
  };
  for (const Case& c : cases) {
    dir_.write("CALLERS.BBS", c.old_bytes);
    ASSERT_EQ(link("CALLERS.BBS", "SECOND.BBS"), 0);
    {
      OutputFile out("CALLERS.BBS");
      // Until bytes go out, a reader still finds the old list whole.
      EXPECT_EQ(dir_.read("CALLERS.BBS"), c.old_bytes) << c.what;
      // With 70000 old bytes and "new" written, the file must end up 3 bytes long; with nothing
      // written it must end up empty, even when only the destructor runs.
      out.write(c.new_bytes);
      if (c.closed) out.close();
    }
    EXPECT_EQ(dir_.read("CALLERS.BBS"), c.new_bytes) << c.what;
    // Written over, not replaced: every name of the file has the new list.
    EXPECT_EQ(dir_.read("SECOND.BBS"), c.new_bytes) << c.what;
    // link() fails with EEXIST when the new name is already there, so the next round needs this
    // one gone.
    ASSERT_EQ(unlink("SECOND.BBS"), 0);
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
