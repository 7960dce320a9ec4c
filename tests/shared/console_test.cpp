/*
 * Runs the console and the stop reporter against an in-memory file and compares the bytes that
 * come out. Each test hands a Captured's descriptor to a Console and drives it; most read the
 * bytes back after an inner scope has destroyed the Console, so that its closing output is
 * included. The first flag chooses between plain lines and the alternate screen with escapes. The
 * stop tests follow an exception from the throw to its message and exit code 255.
 */
#include "shared/console.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tsc {
namespace {

// A console whose output can be read back.
class Captured {
 public:
  Captured() : fd_(memfd_create("console", 0)) {}
  ~Captured() { close(fd_); }
  int fd() const { return fd_; }
  std::string bytes() const {
    std::string s;
    char buf[4096];
    ssize_t n;
    off_t off = 0;
    // pread takes its own offset and leaves the descriptor's alone, so bytes() can be called in
    // the middle of a test and the next write still lands at the end.
    while ((n = pread(fd_, buf, sizeof buf, off)) > 0) {
      s.append(buf, static_cast<size_t>(n));
      off += n;
    }
    return s;
  }

 private:
  int fd_;
};

TEST(Console, WithoutATerminalTheSameLinesGoOutWithoutEscapes) {
  Captured out;
  {
    Console c(out.fd(), false, false);
    c.begin();
    c.set_colour(13);
    c.write_line("\xB2\xB2");
    c.clear();
    c.write("? ");
    c.write_line("x");
    c.end();
  }
  EXPECT_EQ(out.bytes(), "\xB2\xB2\n? x\n");
}

// Held lines go out together at flush, before a key wait or at the end, in
// the order they were written.
TEST(Console, HeldLinesGoOutTogetherAndInOrder) {
  Captured out;
  {
    Console c(out.fd(), false, false);
    c.hold();
    c.write_line("one");
    c.write("two");
    EXPECT_EQ(out.bytes(), "");
    c.flush();
    EXPECT_EQ(out.bytes(), "one\ntwo");
    // The flush ended the hold: this empty line completes "two" and goes out at once, with no
    // second flush.
    c.write_line("");
    EXPECT_EQ(out.bytes(), "one\ntwo\n");
    c.hold();
    c.write_line("three");
    EXPECT_EQ(out.bytes(), "one\ntwo\n");
    EXPECT_EQ(report_stop(c, RunTimeStop("Disk full"), "BBSTSC2"), kStopExitCode);
  }
  const std::string shown = out.bytes();
  EXPECT_EQ(shown.rfind("one\ntwo\nthree\nDisk full in module BBSTSC2  at address ", 0), 0u)
      << shown;
}

TEST(Console, OnATerminalItUsesTheAlternateScreenAndPcColours) {
  Captured out;
  {
    Console c(out.fd(), true, true);
    c.begin();
    c.set_colour(13);
    c.write_line("\xB2");
    c.set_colour(1);
    c.write_line("A");
    // Only the first end() leaves the screen. The second returns false, and neither it nor the
    // destructor writes the leaving sequence again.
    EXPECT_TRUE(c.end());
    EXPECT_FALSE(c.end());
  }
  // Colour 13 is 8 + 5, bright magenta, hence 95; colour 1 is blue, which is 4 in ANSI order,
  // hence 34.
  EXPECT_EQ(out.bytes(),
            "\x1b[?1049h\x1b[H\x1b[2J"
            "\x1b[0;95;40m\u2593\n"
            "\x1b[0;34;40mA\n"
            "\x1b[0m\x1b[?1049l");
}

TEST(Console, TheConsoleIsRestoredWhenItGoesOutOfScope) {
  Captured out;
  {
    Console c(out.fd(), true, false);
    c.begin();
  }
  std::string b = out.bytes();
  EXPECT_EQ(b.substr(b.size() - 12), "\x1b[0m\x1b[?1049l");
}

TEST(StopReport, TheMessageStandsOnANewLineAndTheExitCodeIs255) {
  Captured out;
  int code;
  {
    Console c(out.fd(), false, false);
    c.write_line("row");
    c.write("Select (1-2) ? ");
    code =
        run_with_stop(c, "TSC-CFG", [&]() -> int { throw RunTimeStop("Input past end of file"); });
  }
  EXPECT_EQ(code, 255);
  std::string b = out.bytes();
  // "row" and its newline are 4 bytes, the prompt 15, and the newline that the report puts before
  // its message makes 20.
  EXPECT_EQ(b.substr(0, 20), "row\nSelect (1-2) ? \n");
  EXPECT_EQ(b.substr(20, 48), "Input past end of file in module TSC-CFG  at add");
  EXPECT_EQ(b.back(), '\n');
  EXPECT_EQ(b.find("Hit any key"), std::string::npos);  // tests run without a keyboard
}

TEST(StopReport, OnTheAlternateScreenTheMessageIsRepeatedAfterLeavingIt) {
  Captured out;
  {
    Console c(out.fd(), true, false);
    c.begin();
    run_with_stop(c, "BBSTSC2", [&]() -> int { throw RunTimeStop("File not found"); });
  }
  std::string b = out.bytes();
  size_t leave = b.find("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  EXPECT_NE(b.find("File not found in module BBSTSC2  at address"), std::string::npos);
  EXPECT_NE(b.find("File not found in module BBSTSC2  at address", leave), std::string::npos);
}

TEST(StopReport, RunningOutOfMemoryIsAStopToo) {
  Captured out;
  Console c(out.fd(), false, false);
  EXPECT_EQ(run_with_stop(c, "BBSTSC2", []() -> int { throw std::bad_alloc(); }), 255);
  EXPECT_EQ(out.bytes().substr(0, 34), "Out of memory in module BBSTSC2  a");
}

}  // namespace
}  // namespace tsc
