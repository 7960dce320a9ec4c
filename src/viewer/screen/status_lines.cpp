/*
 * Builds two fixed 80-column bars from the store and lays the changing parts over them. A full
 * redraw writes the bars first and the position last, because the bars carry blanks or title text
 * where the line number and section name go.
 */
#include "viewer/screen/status_lines.h"

#include <string_view>

#include "viewer/screen/screen.h"

namespace tsc::viewer {

namespace {

constexpr int kLineNumberCol = 8;
constexpr int kSectionLeft = 23;
constexpr int kSectionRight = 64;
constexpr unsigned char kSectionSign = 0x15;

std::string_view output_hint(int permission) {
  switch (permission) {
    case 1:
      return "<P>rint, ";
    case 2:
      return "<T>o file,";
    case 3:
      return "<P>rint, <T>o file,";
  }
  return "";
}

// Cuts as well as fills, so the result is exactly width bytes long.
std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

std::string title_line_text(const ManualStore& store) {
  // Either hint is 16 characters, which with the title's 64 fills the row.
  const std::string_view hint = store.menu_count() > 0 ? " <I>nfo, <M>enu " : "         <I>nfo ";
  return padded(store.title(), 64) + std::string(hint);
}

std::string status_line_text(const ManualStore& store) {
  std::string line = " Line: ";
  line += std::string(7, ' ');
  line += "\x18/\x19";
  line += ", ";
  line += "PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
  // The longest hint has 19 characters; padding the others keeps <Q>uit in columns 73..80.
  line += padded(output_hint(store.output_permission()), 19);
  line += " <Q>uit ";
  return line;
}

void redraw_status_lines(ScreenState& s, const ManualStore& store, std::uint16_t top_line) {
  write_at(s, 1, kTitleRow, s.status_attr, title_line_text(store));
  write_at(s, 1, kStatusRow, s.status_attr, status_line_text(store));
  update_position_display(s, store, top_line);
}

void update_position_display(ScreenState& s, const ManualStore& store, std::uint16_t top_line) {
  const std::string number = std::to_string(top_line);
  // A 16-bit number has at most five digits, so the subtraction cannot wrap: 42 becomes three
  // blanks and 42, in columns 8..12.
  write_at(s, kLineNumberCol, kStatusRow, s.status_attr, padded("", 5 - number.size()) + number);
  if (store.menu_count() < 1) return;
  std::string name;
  name += static_cast<char>(kSectionSign);
  name += '-';
  name += store.section_name(store.section_index_of_line(top_line));
  write_centred(s, kSectionLeft, kSectionRight, kTitleRow, s.status_attr, name);
}

void clear_status_row(ScreenState& s) {
  write_at(s, 1, kStatusRow, s.normal_attr, std::string(kScreenCols, ' '));
}

}  // namespace tsc::viewer
