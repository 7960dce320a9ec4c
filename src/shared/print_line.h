#pragma once
// Writing values as lines of a text file: every line ends with CR LF, and no
// end-of-file byte is added.

#include <string>
#include <string_view>

#include "shared/dos_file.h"
#include "shared/source_place.h"

namespace tsc {

// A text value exactly as it is, then CR LF.
void print_text_line(OutputFile& out, std::string_view text,
                     SourcePlace where = SourcePlace::here());

// A number as the sign column (blank or "-"), its digits and one blank, then CR LF.
void print_number_line(OutputFile& out, double value, SourcePlace where = SourcePlace::here());

// The number in that form, without the line end: 0 is " 0 ", -3 is "-3 ".
std::string number_text(double value);

}  // namespace tsc
