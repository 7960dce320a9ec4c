/*
 * Makes bytes showable as plain ASCII: 0x20 to 0x7E, backslash included, stay as they are, and
 * 0x1B becomes the four characters \x1B.
 */
#include "shared/message_line.h"

#include <cstdio>

namespace tsc {

std::string printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(c);
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    out += buf;
  }
  return out;
}

}  // namespace tsc
