/*
 * Checks, byte for byte, how text and numbers are printed as file lines ending in CR LF.
 */
#include "shared/print_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace tsc {
namespace {

class InDir : public ::testing::Test {
 protected:
  test::TempDir dir_;
  tsc::test::InDirectory inside_{dir_.path()};
};

using PrintLine = InDir;

TEST_F(PrintLine, WritesTheConfigurationFileByteForByte) {
  {
    OutputFile out("BBSTSC.CFG");
    print_text_line(out, "ON");
    print_number_line(out, 0);
    print_text_line(out, "Open 24 hours a day");
    out.close();
  }
  // The number line is 20 30 20 0D 0A: a blank for the sign, the digit, a trailing blank and CR
  // LF.
  const unsigned char expected[] = {0x4F, 0x4E, 0x0D, 0x0A, 0x20, 0x30, 0x20, 0x0D, 0x0A, 0x4F,
                                    0x70, 0x65, 0x6E, 0x20, 0x32, 0x34, 0x20, 0x68, 0x6F, 0x75,
                                    0x72, 0x73, 0x20, 0x61, 0x20, 0x64, 0x61, 0x79, 0x0D, 0x0A};
  EXPECT_EQ(dir_.read("BBSTSC.CFG"), std::string(reinterpret_cast<const char*>(expected), 30));
}

TEST(NumberText, SignColumnDigitsAndOneBlank) {
  EXPECT_EQ(number_text(0), " 0 ");
  EXPECT_EQ(number_text(7), " 7 ");
  // The minus takes the place of the leading blank, so 7 and -3 both give three characters.
  EXPECT_EQ(number_text(-3), "-3 ");
  EXPECT_EQ(number_text(130), " 130 ");
  EXPECT_EQ(number_text(1.5), " 1.5 ");
}

}  // namespace
}  // namespace tsc
