#include "show/ansi_art.h"

#include "shared/pc_colour.h"
#include "show/sauce_record.h"
#include "show/sgr_cells.h"

namespace tsc::show {
namespace {

void append_art_byte(std::string& out, unsigned char ch) {
  if (ch == 0) {
    out += ' ';
  } else if (ch < 0x20) {
    out += '?';
  } else {
    out += static_cast<char>(ch);
  }
}

}  // namespace

std::string ansi_art_attribute(std::uint8_t attr) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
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
  spelling.page_start = "\x1b[2J\x1b[H";
  std::string out;
  append_sgr_cells(out, screen, {}, end_of(screen), spelling);
  return out;
}

std::string ansi_art_file(const ScreenModel& screen, std::string_view title,
                          std::string_view board_date) {
  std::string out = ansi_art(screen);
  const std::string date = sauce_date(board_date);
  out += sauce_trailer({title, "tsc-show", date, out.size(), screen.rows.size(), false});
  return out;
}

}  // namespace tsc::show
