#pragma once
// The SAUCE record at the end of an ANSI art file, which art viewers read for
// the art's title, group, date and width: the end-of-file byte 0x1A, then 128
// bytes in the record's fixed layout (numbers little-endian, texts in code
// page 437 filled up with blanks).

#include <cstddef>
#include <string>
#include <string_view>

namespace tsc::show {

inline constexpr std::size_t kSauceRecordSize = 128;

struct SauceFields {
  std::string_view title;  // at most 35 bytes; cut beyond
  std::string_view group;  // at most 20 bytes; cut beyond
  std::string_view date;   // CCYYMMDD
  std::size_t art_size;    // the bytes of the art before the end-of-file byte
  std::size_t lines;       // rows of the art
  // Whether bit 7 of an attribute (blink in the art's colour sequences) means
  // a bright background: the iCE colour flag.
  bool ice_colours;
};

// The end-of-file byte and the record.
std::string sauce_trailer(const SauceFields& fields);

// The SAUCE date CCYYMMDD of a board date MM/DD/YY: years 80 to 99 are 19YY,
// the others 20YY.
std::string sauce_date(std::string_view board_date);

}  // namespace tsc::show
