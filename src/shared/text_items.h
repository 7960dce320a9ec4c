#pragma once
// Reading values from a text file one item at a time, the way the board's
// programs always have: a comma or a line end ends an unquoted value, double
// quotes protect commas and line ends, and each read takes exactly one item.

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/byte_reader.h"
#include "shared/source_place.h"

namespace tsc {

// The most bytes a string holds; the rest of a longer item is read past.
inline constexpr std::size_t kMaxStringLength = 255;

// One text item, its first kMaxStringLength bytes. At the end of the data: the run-time stop "Input
// past end of file".
std::string read_text_item(ByteReader& in, SourcePlace where = SourcePlace::here());

// One number item; a value that does not begin with a number is 0. At the end
// of the data: the run-time stop "Input past end of file".
double read_number_item(ByteReader& in, SourcePlace where = SourcePlace::here());

// Reads the number at the start of `text`: optional sign, digits, decimal point,
// exponent (E or D); with `radix_prefixes`, also &H hexadecimal and &O octal.
// Sets *used to the bytes taken (0 when no number starts there, giving 0).
double parse_number_prefix(std::string_view text, bool radix_prefixes, std::size_t* used);

}  // namespace tsc
