#pragma once
// What the manual's markup and the page layout become on the two kinds of
// printer the viewer knows: the control strings for bold, italic and underline,
// the page-length command, and how a page is ended.

#include <string>
#include <string_view>

namespace tsc::viewer {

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

}  // namespace tsc::viewer
