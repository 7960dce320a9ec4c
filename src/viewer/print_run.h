#pragma once
// Printing the manual, or a part of it, on LPT1 (the P key of the pager): the
// printer check, the printer kind, the scope, the page length and the pause
// question, then the pages with their numbered headers, in the control strings
// of the two kinds of printer the viewer knows.

#include <optional>
#include <string>
#include <string_view>

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// What the manual's markup and the page layout become on each kind: the
// control strings for bold, italic and underline, the page-length command,
// and how a page is ended.

enum class PrinterKind {
  hewlett_packard,  // laser printers speaking PCL
  epson,            // dot-matrix printers speaking ESC/P
};

// The control string a markup code (3, 4, 5, 6, 16, 17) is printed as; empty
// for any other byte.
std::string_view printer_control(PrinterKind kind, unsigned char code);

// Tells the printer how many lines a page has.
std::string page_length_sequence(PrinterKind kind, int page_length);

// A page-number header: the number right-aligned in 73 columns, a full stop,
// the line end and five empty lines.
std::string page_header(unsigned page_number);

// Ends a printed page: six empty lines on a Hewlett Packard (its page holds
// them), a form feed on an Epson (it knows the page length).
std::string_view page_end(PrinterKind kind);

// One manual line as the printer gets it: `left_margin` blanks, the text with
// every markup code replaced by its control string (everything else, '~' and
// bytes above 127 included, as it stands), then CR LF.
std::string printed_line(PrinterKind kind, int left_margin, std::string_view text);

// Reading the answer to "Printing page length: ".

inline constexpr int kDefaultPageLength = 66;

// The whole number in the first 8 characters of the answer, after any leading
// blanks: an optional sign and decimal digits, nothing else. Nothing when the
// answer is not such a number or does not fit a signed 16-bit count.
std::optional<int> parse_page_length(std::string_view answer);

// Page lengths a print run accepts: a page must hold its 6 header lines, at
// least one text line and the 6 lines of its end.
inline bool page_length_accepted(int page_length) {
  return page_length > 12 && page_length < 200;
}

// One print run to *ctx.printer; with no printer it only reports "Printer not
// ready". Returns with the status lines redrawn.
void run_print(ViewerContext& ctx);

}  // namespace tsc::viewer
