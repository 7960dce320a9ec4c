/*
 * Builds the bytes of a CALLERS.BBS display file from fixed pieces: small helpers return the frame
 * rows, and callers_file puts them around the caller rows it is given. Each frame row mixes CP437
 * box glyphs with @..@ codes that take no column themselves, so the blank counts are chosen to
 * make the shown width 79.
 */
#include "show/callers_file.h"

namespace tsc::show::test {
namespace {

// `n` must not be negative: the cast would turn it into a huge length.
std::string times(int n, char byte) {
  return std::string(static_cast<std::size_t>(n), byte);
}

std::string blanks(int n) {
  return times(n, ' ');
}

// 77 line glyphs plus the two corners or sides make the 79 columns.
const std::string kHorizontal = times(77, '\xC4');

std::string top_border() {
  return "@17@\xDA" + kHorizontal + "@10@\xBF@17@";
}

std::string bottom_border() {
  return "@17@\xC0@10@" + kHorizontal + "\xD9@0C@";
}

std::string title_row() {
  // "@DATE@" is six bytes here but shows as eight columns, so the title starts at column 1 + 1 + 8
  // + 11 + 1 + 2 = 24.
  return "@17@\xB3@10@ @1A@@DATE@@1D@" + blanks(11) + "@1E@ @10@" + blanks(2) +
         "@1E@Wc4.x LAST TALLYSCROLL V 2.0@10@" + blanks(6) + "@1C@" + blanks(4) + "@10@ @1C@" +
         blanks(2) + "@1C@" + blanks(12) + "@10@ \xB3@17@";
}

std::string separator_row() {
  return "@17@\xB3@10@" + kHorizontal + "\xB3@17@";
}

std::string headings_row() {
  return "@17@\xB3@19@ Time @1E@User Name" + blanks(3) + "@1A@" + blanks(13) + "Calling from" +
         blanks(2) + "@10@ @1D@" + blanks(10) + "BPS" + blanks(3) + "@1F@MIN MSG DNL" + blanks(4) +
         "@10@\xB3@17@";
}

std::string legend_row() {
  return "@17@\xB3@1A@" + blanks(4) +
         "@10@ @1E@N@13@=NEWUSER@1B@ @1E@C@13@=COMMENT@1B@ @1E@P@13@=PAGED@1B@ "
         "@1E@X@13@=DROP CARRIER@1B@ @1E@E@13@=EXCCEDED TIME@1E@ N@13@=NORMAL @1A@" +
         blanks(4) + "@10@\xB3@17@";
}

}  // namespace

std::string callers_file(const std::vector<std::string>& caller_rows, const std::string& message) {
  std::vector<std::string> lines = {"@CLS@@NOPAUSE@@0E@" + message,
                                    top_border(),
                                    title_row(),
                                    separator_row(),
                                    headings_row(),
                                    bottom_border(),
                                    " "};
  lines.insert(lines.end(), caller_rows.begin(), caller_rows.end());
  // The one-blank and closing lines are spelled as std::string because a braced list in a
  // range-for needs elements of one type.
  for (const std::string& line : {std::string(" "), top_border(), legend_row(), bottom_border(),
                                  std::string(" "), std::string("@0E@@PAUSE@@07@")}) {
    lines.push_back(line);
  }
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

std::vector<std::string> example_caller_rows() {
  // The column after the time holds a blank or the N mark, so both names start at column 6.
  return {
      "@09@14:05@0E@ JOHN SMITH                @0A@ANYTOWN, OK              @0D@@0D@14400 "
      "@0F@26  @0F@ 1   1@0E@  X",
      "@09@14:40@0E@@0A@N@8B@MARY JONES                @0A@SPRINGFIELD              "
      "@0D@@0D@local @0F@12  @0F@ 0   0@0E@C N",
  };
}

}  // namespace tsc::show::test
