/*
 * Turns manual text and page layout into the bytes each printer kind expects. printed_line looks
 * up markup bytes through printer_control in one table, while the page length, header and page end
 * are built on their own. Nothing here keeps state or writes to a device; callers get back strings
 * or views of static literals.
 */
#include "viewer/printer_controls.h"

#include <cstdio>

#include "viewer/store/manual_store.h"

namespace tsc::viewer {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

struct ControlRow {
  unsigned char code;
  std::string_view hewlett_packard;
  std::string_view epson;
};

// std::string_view literals with "\0" need their length spelt out.
constexpr ControlRow kControls[] = {
    {kBoldOn, "\x1B(s5B",
     "\x1B"
     "E"},
    {kBoldOff, "\x1B(s0B",
     "\x1B"
     "F"},
    {kItalicOn, "\x1B(s1S",
     "\x1B"
     "4"},
    {kItalicOff, "\x1B(s0S",
     "\x1B"
     "5"},
    {kUnderlineOn, "\x1B&dD", std::string_view("\x1B-\x01", 3)},
    {kUnderlineOff, "\x1B&d@", std::string_view("\x1B-\x00", 3)},
};

}  // namespace

std::string_view printer_control(PrinterKind kind, unsigned char code) {
  for (const ControlRow& row : kControls) {
    if (row.code == code)
      return kind == PrinterKind::hewlett_packard ? row.hewlett_packard : row.epson;
  }
  return {};
}

std::string page_length_sequence(PrinterKind kind, int page_length) {
  if (kind == PrinterKind::hewlett_packard) {
    return "\x1B&l" + std::to_string(page_length) + "P";
  }
  // The length travels as one raw byte, so 66 goes out as 'B', whereas the other kind gets the
  // digits "66".
  return std::string(
             "\x1B"
             "C") +
         static_cast<char>(page_length);
}

std::string page_header(unsigned page_number) {
  char number[80];
  // Page 7 gets 72 blanks before it; a 32-bit number has at most 10 digits, so the buffer cannot
  // overflow.
  std::snprintf(number, sizeof number, "%73u", page_number);
  std::string header = std::string(number) + "." + std::string(kLineEnd);
  for (int i = 0; i < 5; ++i) header += kLineEnd;
  return header;
}

std::string_view page_end(PrinterKind kind) {
  if (kind == PrinterKind::hewlett_packard) return "\r\n\r\n\r\n\r\n\r\n\r\n";
  return "\f";
}

std::string printed_line(PrinterKind kind, int left_margin, std::string_view text) {
  // The margin must not be negative: the cast would make it a huge count and the string
  // constructor would throw.
  std::string out(static_cast<std::size_t>(left_margin), ' ');
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (is_markup_code(b)) {
      out += printer_control(kind, b);
    } else {
      out += c;
    }
  }
  out += kLineEnd;
  return out;
}

}  // namespace tsc::viewer
