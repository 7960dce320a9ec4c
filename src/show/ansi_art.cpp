/*
 * Turns a screen model into ANSI art and can close it with a SAUCE record. append_sgr_cells walks
 * the cells and takes every spelling from an SgrSpelling, so the same walk can serve other output
 * forms; ansi_art fills one in for art files. ansi_art_file makes the art first, because the
 * record that follows it states its size.
 */
#include "show/ansi_art.h"

#include <algorithm>
#include <cstdint>

#include "shared/pc_colour.h"
#include "shared/text_file.h"

namespace tsc::show {
namespace {

// Writes exactly one byte for a cell, so columns stay aligned. Control bytes such as ESC or the
// end mark 0x1A would be acted on by a reader instead of shown, hence the "?"; bytes from 0x80 up
// pass unchanged.
void append_art_byte(std::string& out, unsigned char ch) {
  if (ch == 0) {
    out += ' ';
  } else if (ch < 0x20) {
    out += '?';
  } else {
    out += static_cast<char>(ch);
  }
}

constexpr std::uint8_t kCharacterData = 1;  // DataType: character art
constexpr std::uint8_t kAnsiFile = 1;       // FileType: ANSi
constexpr std::uint16_t kColumns = 80;
constexpr std::uint8_t kIceColourFlag = 0x01;
constexpr std::string_view kFont = "IBM VGA";

void put_text(std::string& out, std::string_view text, std::size_t width) {
  // Cut first, so the padding below cannot go below zero and the field is exactly `width` bytes.
  text = text.substr(0, width);
  out += text;
  out.append(width - text.size(), ' ');
}

// Lowest byte first: 80 in two bytes is 0x50, 0x00.
void put_number(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

// Writes the cells from `from` up to, but not including, `to`. A row the range ends in gets no
// fill, reset or line end, so its last attribute stays in force after the call.
void append_sgr_cells(std::string& out, const ScreenModel& screen, Position from, Position to,
                      const SgrSpelling& spelling) {
  // -1: the reader's own default colours, set by no sequence of ours.
  int current = -1;
  for (std::size_t r = from.row; r < screen.rows.size() && r <= to.row; ++r) {
    bool last = r == to.row;
    // The range ends at the start of this row: the line end before it is already written, and
    // nothing of the row itself belongs to the range.
    if (last && to.column == 0) break;
    const std::vector<Cell>& cells = screen.rows[r].cells;
    std::size_t first = r == from.row ? from.column : 0;
    std::size_t end = last ? std::min(to.column, cells.size()) : cells.size();
    if (first == 0 && starts_cleared_screen(screen, r)) out += spelling.page_start;
    for (std::size_t c = first; c < end; ++c) {
      // A sequence is written only where the attribute changes, so a run of equal cells costs one.
      if (spelling.attribute != nullptr && current != cells[c].attr) {
        out += spelling.attribute(cells[c].attr);
        current = cells[c].attr;
      }
      if (spelling.glyphs != nullptr) {
        out += (*spelling.glyphs)[cells[c].ch];
      } else {
        spelling.glyph(out, cells[c].ch);
      }
    }
    if (last) break;
    if (spelling.attribute != nullptr && cells.size() < spelling.fill_to) {
      // Blanks in the attribute in force where its background is black.
      if (current == -1 || ((current >> 4) & 0x07) != 0) {
        out += spelling.attribute(kStartAttribute);
        current = kStartAttribute;
      }
      out.append(spelling.fill_to - cells.size(), ' ');
    }
    // Reset before the line end, so that a background does not run on past the row. Setting
    // `current` to -1 makes the next row spell its attribute again even when it is the same.
    if (current != -1) out += sgr_reset();
    current = -1;
    out += spelling.line_end;
  }
}

std::string ansi_art_attribute(std::uint8_t attr) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  // The leading 0 clears what was set before, so each sequence stands alone. 0x9E splits into
  // foreground 14, background 1 and blink; codes 30 to 37 name only eight colours, so brightness
  // goes out as a separate 1.
  std::string s = "\x1b[0;";
  if (pc_bright(fg)) s += "1;";
  if ((attr & 0x80) != 0) s += "5;";
  s += std::to_string(30 + ansi_hue(fg));
  s += ';';
  s += std::to_string(40 + ansi_hue(bg));
  s += 'm';
  return s;
}

std::string ansi_art(const ScreenModel& screen) {
  SgrSpelling spelling;
  spelling.attribute = ansi_art_attribute;
  spelling.glyph = append_art_byte;
  spelling.line_end = "\r\n";
  // Clearing the screen does not move the cursor, so the second sequence sends it home.
  spelling.page_start = "\x1b[2J\x1b[H";
  std::string out;
  append_sgr_cells(out, screen, {}, end_of(screen), spelling);
  return out;
}

std::string ansi_art_file(const ScreenModel& screen, std::string_view title,
                          std::string_view board_date) {
  std::string out = ansi_art(screen);
  const std::string date = sauce_date(board_date);
  // The size is taken before the trailer is appended, so it counts the art alone, without the end
  // mark or the record.
  out += sauce_trailer({title, "tsc-show", date, out.size(), screen.rows.size(), false});
  return out;
}

// Picks the parts by position and checks only the length: "03-15-94" gives "19940315". Years from
// 80 up are 19xx and the others 20xx. A date of another length gives eight blanks, which keeps the
// field's width.
std::string sauce_date(std::string_view board_date) {
  if (board_date.size() != 8) return std::string(8, ' ');
  std::string_view year = board_date.substr(6, 2);
  std::string century = year >= "80" ? "19" : "20";
  return century + std::string(year) + std::string(board_date.substr(0, 2)) +
         std::string(board_date.substr(3, 2));
}

// An end mark, then a record of 128 bytes. Readers look for it at a fixed distance from the end of
// the file and find fields by offset, so the order and each width must stay as they are.
std::string sauce_trailer(const SauceFields& fields) {
  std::string out(1, static_cast<char>(kEndOfFileMark));
  out += "SAUCE00";
  put_text(out, fields.title, 35);
  put_text(out, "", 20);  // author
  put_text(out, fields.group, 20);
  put_text(out, fields.date, 8);
  put_number(out, static_cast<std::uint32_t>(fields.art_size), 4);
  put_number(out, kCharacterData, 1);
  put_number(out, kAnsiFile, 1);
  put_number(out, kColumns, 2);
  // Held at the field's largest value: 70000 lines are stored as 65535 instead of wrapping to
  // 4464.
  put_number(out, static_cast<std::uint32_t>(fields.lines > 0xFFFF ? 0xFFFF : fields.lines), 2);
  put_number(out, 0, 2);  // TInfo3
  put_number(out, 0, 2);  // TInfo4
  put_number(out, 0, 1);  // no comment lines
  put_number(out, fields.ice_colours ? kIceColourFlag : 0, 1);
  out += kFont;
  // This field is filled with zero bytes, not blanks as put_text would: 7 letters and 15 zeros.
  out.append(22 - kFont.size(), '\0');
  return out;
}

}  // namespace tsc::show
