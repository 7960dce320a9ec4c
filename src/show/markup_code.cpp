/*
 * Sorts the text between two "@" signs into a kind of code, trying a two-digit colour first and
 * the command words after it. The command words are longer than two characters, so the two forms
 * cannot clash.
 */
#include "show/markup_code.h"

#include "shared/ascii_case.h"

namespace tsc::show {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

MarkupCode read_markup_code(std::string_view text) {
  if (text.size() == 2) {
    int high = hex_value(text[0]);
    int low = hex_value(text[1]);
    if (high >= 0 && low >= 0) {
      // "1F" gives 1 * 16 + 15 = 31, and "FF" gives 255, the most that fits the byte.
      return {CodeKind::Colour, static_cast<std::uint8_t>(high * 16 + low)};
    }
  }
  if (equal_ignoring_case(text, "CLS")) return {CodeKind::ClearScreen};
  if (equal_ignoring_case(text, "PAUSE")) return {CodeKind::Pause};
  if (equal_ignoring_case(text, "NOPAUSE")) return {CodeKind::NoPause};
  if (equal_ignoring_case(text, "DATE")) return {CodeKind::Date};
  return {};
}

}  // namespace tsc::show
