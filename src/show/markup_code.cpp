#include "show/markup_code.h"

namespace tsc::show {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool same_command(std::string_view text, std::string_view command) {
  if (text.size() != command.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != command[i]) return false;
  }
  return true;
}

}  // namespace

MarkupCode read_markup_code(std::string_view text) {
  if (text.size() == 2) {
    int high = hex_value(text[0]);
    int low = hex_value(text[1]);
    if (high >= 0 && low >= 0) {
      return {CodeKind::Colour, static_cast<std::uint8_t>(high * 16 + low)};
    }
  }
  if (same_command(text, "CLS")) return {CodeKind::ClearScreen};
  if (same_command(text, "PAUSE")) return {CodeKind::Pause};
  if (same_command(text, "NOPAUSE")) return {CodeKind::NoPause};
  if (same_command(text, "DATE")) return {CodeKind::Date};
  return {};
}

}  // namespace tsc::show
