#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "viewer/printer.h"

namespace tsc::viewer {
namespace {

using tsc::test::TempDir;

TEST(PrinterStatus, ReadyOnlyWhenNotBusySelectedWithPaperAndNoError) {
  struct Case {
    std::uint8_t status;
    bool ready;
  };
  const Case cases[] = {
      {0x90, true},   // not busy, selected
      {0xD1, true},   // acknowledge and time-out do not count
      {0x10, false},  // busy
      {0xB0, false},  // out of paper
      {0x80, false},  // not selected
      {0x98, false},  // I/O error
      {0x00, false},
  };
  for (const Case& c : cases) EXPECT_EQ(printer_ready(c.status), c.ready) << int(c.status);
}

TEST(PrinterStatus, PortStatusBecomesTheBiosByte) {
  struct Case {
    int port;
    std::uint8_t bios;
  };
  const Case cases[] = {
      {0xD8, 0x90},  // idle printer: not busy, acknowledge and error lines high, selected
      {0x58, 0x10},  // busy
      {0xF8, 0xB0},  // paper out
      {0xC8, 0x80},  // off line
      {0xD0, 0x98},  // error line low
      {0x98, 0xD0},  // acknowledging
      {0xDF, 0x90},  // the low bits carry nothing
  };
  for (const Case& c : cases) EXPECT_EQ(bios_status_from_port(c.port), c.bios) << c.port;
}

TEST(PrinterEnvironment, NamesThePrinterOrFallsBackToTheFirstParallelPort) {
  ::unsetenv("TSC_PRINTER");
  EXPECT_EQ(printer_from_environment(), "/dev/lp0");
  ::setenv("TSC_PRINTER", "", 1);
  EXPECT_EQ(printer_from_environment(), "/dev/lp0");
  ::setenv("TSC_PRINTER", "|lp -o raw", 1);
  EXPECT_EQ(printer_from_environment(), "|lp -o raw");
  ::unsetenv("TSC_PRINTER");
}

// The default device is only ever opened. Pointed at a missing name in the
// scratch directory, or at a plain file there, it is not ready and nothing is
// created or written.
TEST(PrinterDefault, AMissingOrPlainDefaultDeviceIsNotReadyAndNeverCreated) {
  TempDir dir;
  dir.write("plain", "kept");
  for (const std::string name : {"lp0", "plain"}) {
    PrinterDevice printer(dir.file(name), PrinterChoice::default_device);
    EXPECT_FALSE(printer_ready(printer.status())) << name;
    EXPECT_FALSE(printer.begin_run()) << name;
    EXPECT_FALSE(printer.send("lost")) << name;
  }
  EXPECT_FALSE(dir.exists("lp0"));
  EXPECT_EQ(dir.read("plain"), "kept");
  // The same missing name named by the reader is a file, created and appended to.
  PrinterDevice named(dir.file("lp0"), PrinterChoice::named);
  EXPECT_TRUE(printer_ready(named.status()));
  ASSERT_TRUE(named.begin_run());
  EXPECT_TRUE(named.send("page"));
  EXPECT_TRUE(named.end_run());
  EXPECT_EQ(dir.read("lp0"), "page");
}

TEST(PrinterEnvironment, OnlyAnUnsetOrEmptySettingIsTheDefaultDevice) {
  ::unsetenv("TSC_PRINTER");
  EXPECT_EQ(printer_choice_from_environment(), PrinterChoice::default_device);
  ::setenv("TSC_PRINTER", "", 1);
  EXPECT_EQ(printer_choice_from_environment(), PrinterChoice::default_device);
  ::setenv("TSC_PRINTER", "/dev/lp0", 1);
  EXPECT_EQ(printer_choice_from_environment(), PrinterChoice::named);
  ::unsetenv("TSC_PRINTER");
}

TEST(PrinterFile, IsReadyWhenItCanBeOpenedAndEachRunAppends) {
  TempDir dir;
  PrinterDevice printer(dir.file("lpt1.prn"));
  EXPECT_EQ(printer.status(), 0x90);
  ASSERT_TRUE(printer.begin_run());
  EXPECT_TRUE(printer.send("page one"));
  EXPECT_TRUE(printer.send(std::string("\0\x1B\xFF", 3)));
  EXPECT_TRUE(printer.end_run());
  EXPECT_EQ(dir.read("lpt1.prn"), std::string("page one\0\x1B\xFF", 11));

  ASSERT_TRUE(printer.begin_run());
  EXPECT_TRUE(printer.send(" page two"));
  EXPECT_TRUE(printer.end_run());
  EXPECT_EQ(dir.read("lpt1.prn"), std::string("page one\0\x1B\xFF page two", 20));
}

TEST(PrinterFile, InAMissingDirectoryIsNotReady) {
  TempDir dir;
  PrinterDevice printer(dir.file("no such dir/lpt1.prn"));
  EXPECT_FALSE(printer_ready(printer.status()));
  EXPECT_FALSE(printer.begin_run());
}

TEST(PrinterFile, APipeThatNobodyReadsIsNotReady) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("spool").c_str(), 0644), 0);
  PrinterDevice printer(dir.file("spool"));
  EXPECT_FALSE(printer_ready(printer.status()));
}

TEST(PrinterFile, OnAFullDiskReportsTheFailedSend) {
  TempDir dir;
  ASSERT_EQ(::symlink("/dev/full", dir.file("full").c_str()), 0);
  PrinterDevice printer(dir.file("full"));
  EXPECT_TRUE(printer_ready(printer.status()));  // a device without a port status
  ASSERT_TRUE(printer.begin_run());
  EXPECT_FALSE(printer.send("lost"));
  printer.end_run();
}

TEST(PrinterPipe, EachRunIsOneJobOfTheCommand) {
  TempDir dir;
  PrinterDevice printer("|cat >> '" + dir.file("jobs") + "'; echo end >> '" + dir.file("jobs") +
                        "'");
  EXPECT_TRUE(printer_ready(printer.status()));
  for (const char* text : {"first\r\n", "second\r\n"}) {
    ASSERT_TRUE(printer.begin_run());
    EXPECT_TRUE(printer.send(text));
    EXPECT_TRUE(printer.end_run());
  }
  EXPECT_EQ(dir.read("jobs"), "first\r\nend\nsecond\r\nend\n");
}

TEST(PrinterPipe, ACommandThatFailsFailsTheRun) {
  PrinterDevice printer("|exit 3");
  EXPECT_TRUE(printer_ready(printer.status()));
  ASSERT_TRUE(printer.begin_run());
  // The command may be gone before the bytes arrive; the viewer must live on.
  printer.send(std::string(100000, 'x'));
  EXPECT_FALSE(printer.end_run());
}

TEST(PrinterPipe, WithoutACommandIsNotReady) {
  PrinterDevice printer("|  ");
  EXPECT_FALSE(printer_ready(printer.status()));
}

}  // namespace
}  // namespace tsc::viewer
