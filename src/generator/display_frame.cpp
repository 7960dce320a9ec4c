/*
 * Builds the fixed lines around the caller rows from code page 437 box characters and the board's
 * @-codes. Each row function returns one line from left to right border, and build_display_frame
 * puts them in order. Colour codes take no column on the screen, so only the plain text counts
 * towards a row's width.
 */
#include "generator/display_frame.h"

namespace tsc::generator {
namespace {

// Code page 437 line characters of the box.
constexpr char kUpperLeft = '\xDA';
constexpr char kUpperRight = '\xBF';
constexpr char kLowerLeft = '\xC0';
constexpr char kLowerRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';

// Columns between the two borders; every row's text has to add up to this, or its right border
// steps out of line.
constexpr int kInnerWidth = 77;

// The 12 columns at the right of the title row, in light red on blue.
constexpr std::string_view kStatusField = "@1C@            ";
// Four bytes of colour code and 12 blanks.
static_assert(kStatusField.size() == 16);

std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

std::string rule() {
  return std::string(kInnerWidth, kHorizontal);
}

std::string top_border() {
  // The corner is made a string first: adding a char to a literal would move a pointer instead of
  // joining text.
  return "@17@" + std::string(1, kUpperLeft) + rule() + "@10@" + kUpperRight + "@17@";
}

std::string bottom_border() {
  return "@17@" + std::string(1, kLowerLeft) + "@10@" + rule() + kLowerRight + "@0C@";
}

// The other text takes 69 columns, so the box closes at 77 when @DATE@ shows as 8.
std::string title_row() {
  std::string line = "@17@";
  line += kVertical;
  line += "@10@ @1A@@DATE@@1D@" + blanks(11) + "@1E@ @10@" + blanks(2);
  line += "@1E@Wc4.x LAST TALLYSCROLL V 2.0@10@" + blanks(6) + "@1C@" + blanks(4);
  line += "@10@ @1C@" + blanks(2);
  line += kStatusField;
  line += "@10@ ";
  line += kVertical;
  line += "@17@";
  return line;
}

std::string separator_row() {
  std::string line = "@17@";
  line += kVertical;
  line += "@10@" + rule();
  line += kVertical;
  line += "@17@";
  return line;
}

// By colour the columns are 6 + 12 + 27 + 1 + 16 + 15 = 77.
std::string headings_row() {
  std::string line = "@17@";
  line += kVertical;
  line += "@19@ Time @1E@User Name" + blanks(3) + "@1A@" + blanks(13) + "Calling from" + blanks(2);
  line += "@10@ @1D@" + blanks(10) + "BPS" + blanks(3) + "@1F@MIN MSG DNL" + blanks(4) + "@10@";
  line += kVertical;
  line += "@17@";
  return line;
}

std::string legend_row() {
  std::string line = "@17@";
  line += kVertical;
  line += "@1A@" + blanks(4);
  line += "@10@ @1E@N@13@=NEWUSER@1B@ @1E@C@13@=COMMENT@1B@ @1E@P@13@=PAGED@1B@ ";
  line += "@1E@X@13@=DROP CARRIER@1B@ @1E@E@13@=EXCCEDED TIME@1E@ N@13@=NORMAL @1A@";
  line += blanks(4) + "@10@";
  line += kVertical;
  line += "@17@";
  return line;
}

}  // namespace

DisplayFrame build_display_frame(std::string_view message_line) {
  DisplayFrame frame;
  // The screen is cleared first, as a later @CLS@ would wipe the message line.
  std::string header_line = "@CLS@@NOPAUSE@@0E@";
  header_line += message_line;
  frame.header_block = {header_line,    top_border(),    title_row(), separator_row(),
                        headings_row(), bottom_border(), " "};
  frame.footer_block = {" ", top_border(), legend_row(), bottom_border(), " ", "@0E@@PAUSE@@07@"};
  return frame;
}

}  // namespace tsc::generator
