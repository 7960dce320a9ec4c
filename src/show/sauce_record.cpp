/*
 * Appends the fields to one string in the record's order, so each field's place rests on the
 * widths of those before it: 90 bytes of mark, texts and date, 16 of numbers and 22 of font name.
 * The font is filled up with zero bytes, unlike the other texts.
 */
#include "show/sauce_record.h"

#include <cstdint>

namespace tsc::show {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr std::uint8_t kCharacterData = 1;  // DataType: character art
constexpr std::uint8_t kAnsiFile = 1;       // FileType: ANSi
constexpr std::uint16_t kColumns = 80;
constexpr std::uint8_t kIceColourFlag = 0x01;
constexpr std::string_view kFont = "IBM VGA";

void put_text(std::string& out, std::string_view text, std::size_t width) {
  // Cut first: a longer text would make the unsigned width - text.size() wrap round.
  text = text.substr(0, width);
  out += text;
  out.append(width - text.size(), ' ');
}

void put_number(std::string& out, std::uint32_t value, int bytes) {
  // The low byte goes first: 80 in two bytes becomes 0x50 0x00.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string sauce_date(std::string_view board_date) {
  // Eight blanks keep the date field at its full width.
  if (board_date.size() != 8) return std::string(8, ' ');
  std::string_view year = board_date.substr(6, 2);
  // Compared as text, which works for two digits: "80" gives 19, "79" gives 20.
  std::string century = year >= "80" ? "19" : "20";
  return century + std::string(year) + std::string(board_date.substr(0, 2)) +
         std::string(board_date.substr(3, 2));
}

std::string sauce_trailer(const SauceFields& fields) {
  std::string out(1, kEndOfFile);
  out += "SAUCE00";
  put_text(out, fields.title, 35);
  put_text(out, "", 20);  // author
  put_text(out, fields.group, 20);
  put_text(out, fields.date, 8);
  put_number(out, static_cast<std::uint32_t>(fields.art_size), 4);
  put_number(out, kCharacterData, 1);
  put_number(out, kAnsiFile, 1);
  put_number(out, kColumns, 2);
  // Held at 65535, as a plain cast would turn 65536 rows into 0.
  put_number(out, static_cast<std::uint32_t>(fields.lines > 0xFFFF ? 0xFFFF : fields.lines), 2);
  put_number(out, 0, 2);  // TInfo3
  put_number(out, 0, 2);  // TInfo4
  put_number(out, 0, 1);  // no comment lines
  put_number(out, fields.ice_colours ? kIceColourFlag : 0, 1);
  out += kFont;
  out.append(22 - kFont.size(), '\0');
  return out;
}

}  // namespace tsc::show
