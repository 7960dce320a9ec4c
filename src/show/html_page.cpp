/*
 * Builds the page as one string: head, style sheet, then a div for a screen, a div for a row and a
 * span for a cell. A cell's attribute becomes a class name, and class_name serves both the rules
 * and the spans, so the two match. Sizes come from the constants in the header, and text from the
 * display file or its title goes through append_escaped.
 */
#include "show/html_page.h"

#include <cstdio>
#include <set>

#include "shared/cp437.h"
#include "shared/pc_colour.h"

namespace tsc::show {
namespace {

// The mask keeps the number to six digits, so "#", the digits and the closing null fill the eight
// bytes exactly: 0xAA gives "#0000aa".
std::string hex_rgb(std::uint32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
  return buf;
}

// The leading "a" is needed because a CSS class selector cannot start with a bare digit: 0x1F
// gives "a1f".
std::string class_name(std::uint8_t attr) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "a%02x", attr);
  return buf;
}

// The byte's glyph as page text.
void append_escaped(std::string& out, unsigned char ch) {
  switch (ch) {
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '&':
      out += "&amp;";
      return;
    case '"':
      out += "&quot;";
      return;
    case '\'':
      out += "&#39;";
      return;
    default:
      append_cp437_utf8(out, ch);
  }
}

std::string escaped_text(std::string_view bytes) {
  std::string out;
  for (char c : bytes) append_escaped(out, static_cast<unsigned char>(c));
  return out;
}

// One rule per attribute on the page. Bit 7 blinks: the glyph goes to the
// background colour for half of each period, as on the PC.
std::string attribute_rules(const ScreenModel& screen) {
  // The set drops repeats and sorts, so the same screen gives the same rules in the same order.
  std::set<std::uint8_t> used;
  for (const Row& row : screen.rows) {
    for (const Cell& cell : row.cells) used.insert(cell.attr);
  }
  std::string css;
  for (std::uint8_t attr : used) {
    // Attribute 0x9E shows the split: the low four bits give colour 14 for the glyph, the next
    // three give colour 1 behind it, and bit 7 adds the blink.
    css += '.' + class_name(attr) + "{color:" + hex_rgb(pc_rgb(attr & 0x0F)) +
           ";background:" + hex_rgb(pc_rgb((attr >> 4) & 0x07));
    if ((attr & 0x80) != 0) css += ";animation:blink 1.07s step-end infinite";
    css += "}\n";
  }
  return css;
}

// The cells keep their 10 x 20 pixels where the page has room for them, and
// shrink together to the width of a narrower window, such as a phone's: the
// cells share the screen's width, the rows' height and the letters follow
// the window's width.
std::string style_sheet(const ScreenModel& screen) {
  const std::string margin = std::to_string(kPageMarginPx);
  const std::string room = "(100vw - " + std::to_string(2 * kPageMarginPx) + "px)";
  // The row's height is the room divided by 80 * 10 / 20 = 40: a window of 816 pixels leaves 800
  // and gives 20px, one of 416 leaves 400 and gives 10px. The division is in whole numbers, so new
  // cell sizes must divide evenly to keep the shape.
  const std::string row = "min(" + std::to_string(kCellHeightPx) + "px,calc(" + room + " / " +
                          std::to_string(80 * kCellWidthPx / kCellHeightPx) + "))";
  const std::string font =
      "min(17px,calc(" + room + " * 17 / " + std::to_string(80 * kCellWidthPx) + "))";
  std::string css;
  css += "body{margin:0;padding:" + margin + "px;background:#202020}\n";
  css += ".screen{width:min(" + std::to_string(kCellWidthPx * 80) +
         "px,100%);background:#000;font-size:" + font +
         ";font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",monospace}\n";
  css += ".screen+.screen{margin-top:" + std::to_string(kScreenGapPx) + "px}\n";
  css += ".screen div{display:flex;height:" + row + "}\n";
  // 1.25% is one eightieth of the screen, and flex:none keeps a short row's cells at that width.
  css += ".screen span{flex:none;width:1.25%;height:100%;line-height:" + row +
         ";overflow:hidden;white-space:pre;text-align:center}\n";
  css += "@keyframes blink{50%{color:transparent}}\n";
  // This wins over the attribute rules that follow it, since ".screen span" is more specific than
  // a single class.
  css += "@media (prefers-reduced-motion:reduce){.screen span{animation:none}}\n";
  css += attribute_rules(screen);
  return css;
}

// An empty row still gives its div, whose height comes from the style sheet, so blank lines keep
// their place.
void append_row(std::string& out, const Row& row) {
  out += "<div>";
  for (const Cell& cell : row.cells) {
    out += "<span class=\"" + class_name(cell.attr) + "\">";
    append_escaped(out, cell.ch);
    out += "</span>";
  }
  out += "</div>\n";
}

}  // namespace

std::string html_page(const ScreenModel& screen, std::string_view title, int refresh_seconds) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n";
  if (refresh_seconds > 0) {
    out += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(refresh_seconds) + "\">\n";
  }
  out += "<title>";
  out += escaped_text(title);
  out += "</title>\n<style>\n" + style_sheet(screen) + "</style>\n</head>\n<body>\n";
  out += "<div class=\"screen\">\n";
  for (std::size_t r = 0; r < screen.rows.size(); ++r) {
    // Row 0 is left out because its screen is already open: a file that begins with @CLS@ would
    // otherwise start with an empty screen.
    if (r > 0 && starts_cleared_screen(screen, r)) out += "</div>\n<div class=\"screen\">\n";
    append_row(out, screen.rows[r]);
  }
  out += "</div>\n</body>\n</html>\n";
  return out;
}

}  // namespace tsc::show
