/*
 * Compares the fixed lines around the caller rows with copies assembled here from text, colour
 * codes and counted runs of blanks and rules. A second test checks the line lengths as plain
 * numbers, and the last one checks where the message line goes.
 */
#include "generator/display_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace tsc::generator {
namespace {

// The count must not be negative, since the cast would turn it into a huge length.
std::string n_blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}
// 0xC4 is the horizontal line of code page 437, one byte for each column.
std::string n_rules(int n) {
  return std::string(static_cast<std::size_t>(n), '\xC4');
}

// The fixed lines put together from their pieces, one after another.
const std::string kTopBorder = "@17@\xDA" + n_rules(77) + "@10@\xBF@17@";
// The colour changes right after the left corner here, but just before the right one in the top
// border.
const std::string kBottomBorder = "@17@\xC0@10@" + n_rules(77) + "\xD9@0C@";
// @DATE@ is expected in the line as it stands; no date is put in its place.
const std::string kTitleRow = "@17@\xB3@10@ @1A@@DATE@@1D@" + n_blanks(11) + "@1E@ @10@" +
                              n_blanks(2) + "@1E@Wc4.x LAST TALLYSCROLL V 2.0@10@" + n_blanks(6) +
                              "@1C@" + n_blanks(4) + "@10@ @1C@" + n_blanks(2) + "@1C@" +
                              n_blanks(12) + "@10@ \xB3@17@";
const std::string kSeparatorRow = "@17@\xB3@10@" + n_rules(77) + "\xB3@17@";
// Without the colour codes MIN, MSG and DNL begin at columns 64, 68 and 72, where a caller row
// with a speed has its counts. Changing a run of blanks before them would break that match.
const std::string kHeadingsRow = "@17@\xB3@19@ Time @1E@User Name" + n_blanks(3) + "@1A@" +
                                 n_blanks(13) + "Calling from" + n_blanks(2) + "@10@ @1D@" +
                                 n_blanks(10) + "BPS" + n_blanks(3) + "@1F@MIN MSG DNL" +
                                 n_blanks(4) + "@10@\xB3@17@";
const std::string kLegendRow =
    "@17@\xB3@1A@" + n_blanks(4) +
    "@10@ @1E@N@13@=NEWUSER@1B@ @1E@C@13@=COMMENT@1B@ @1E@P@13@=PAGED@1B@ @1E@X@13@=DROP "
    "CARRIER@1B@ @1E@E@13@=EXCCEDED TIME@1E@ N@13@=NORMAL @1A@" +
    n_blanks(4) + "@10@\xB3@17@";

TEST(DisplayFrame, HeaderAndFooterBlocksByteForByte) {
  DisplayFrame frame = build_display_frame("");
  EXPECT_EQ(frame.header_block,
            (std::vector<std::string>{"@CLS@@NOPAUSE@@0E@", kTopBorder, kTitleRow, kSeparatorRow,
                                      kHeadingsRow, kBottomBorder, " "}));
  EXPECT_EQ(frame.footer_block, (std::vector<std::string>{" ", kTopBorder, kLegendRow,
                                                          kBottomBorder, " ", "@0E@@PAUSE@@07@"}));
}

TEST(DisplayFrame, LinesHaveTheirLengths) {
  DisplayFrame frame = build_display_frame("");
  std::vector<std::size_t> header, footer;
  for (const auto& line : frame.header_block) header.push_back(line.size());
  for (const auto& line : frame.footer_block) footer.push_back(line.size());
  // A border has 79 visible bytes and three colour codes of four bytes, which makes 91.
  EXPECT_EQ(header, (std::vector<std::size_t>{18, 91, 133, 91, 115, 91, 1}));
  EXPECT_EQ(footer, (std::vector<std::size_t>{1, 91, 167, 91, 1, 15}));
}

TEST(DisplayFrame, TheHeaderLineEndsWithTheMessageLineAsItIs) {
  // The "@" must survive here, unlike one in a caller's name or place.
  DisplayFrame frame = build_display_frame("The Board @ 555-1234, all welcome");
  EXPECT_EQ(frame.header_block[0], "@CLS@@NOPAUSE@@0E@The Board @ 555-1234, all welcome");
}

}  // namespace
}  // namespace tsc::generator
