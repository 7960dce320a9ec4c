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

// The letters' size on a grid of full width, in pixels.
constexpr int kFontPx = 17;

// A length of `px` pixels while the grid has its full width, shrinking in
// the same measure when the room for it, `room`, is narrower than that.
std::string shrinking(int px, const std::string& room) {
  return "min(" + std::to_string(px) + "px,calc(" + room + " * " + std::to_string(px) + " / " +
         std::to_string(80 * kCellWidthPx) + "))";
}

// The measures of a screen for a grid that may take the width `room`: the
// letters, the rows' height and the spacing that puts each letter of a
// monospace font (1ch wide) in a cell of its own.
std::string screen_measures(const std::string& room) {
  return "font-size:" + shrinking(kFontPx, room) +
         ";line-height:" + shrinking(kCellHeightPx, room) + ";letter-spacing:calc(" +
         shrinking(kCellWidthPx, room) + " - 1ch)";
}

// Each screen is a preformatted block of its rows, 80 cells of 10 x 20 pixels
// wide where the page has room for them, shrinking together to the width of a
// narrower window, such as a phone's. The body is the container whose width
// the measures follow, so that a scroll bar takes its room from the cells;
// a browser without container units takes the window's width instead.
std::string style_sheet(const ScreenModel& screen) {
  const std::string margin = std::to_string(kPageMarginPx);
  std::string css;
  css += "html{background:#202020}\nbody{margin:0;padding:" + margin +
         "px;container-type:inline-size}\n";
  css += ".screen{margin:0;width:min(" + std::to_string(kCellWidthPx * 80) +
         "px,100%);overflow:hidden;background:#000;"
         "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",monospace;" +
         screen_measures("(100vw - " + std::to_string(2 * kPageMarginPx) + "px)") + ";" +
         screen_measures("100cqw") + "}\n";
  css += ".screen+.screen{margin-top:" + std::to_string(kScreenGapPx) + "px}\n";
  css += "@keyframes blink{50%{color:transparent}}\n";
  css += "@media (prefers-reduced-motion:reduce){.screen span{animation:none}}\n";
  css += attribute_rules(screen);
  return css;
}

// The row as runs of text, one element per colour, ended by the line end of
// the preformatted block.
void append_row(std::string& out, const Row& row) {
  for (std::size_t at = 0; at < row.cells.size();) {
    const std::uint8_t attr = row.cells[at].attr;
    out += "<span class=\"" + class_name(attr) + "\">";
    for (; at < row.cells.size() && row.cells[at].attr == attr; ++at) {
      append_escaped(out, row.cells[at].ch);
    }
    out += "</span>";
  }
  out += '\n';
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
  // The browser drops the line end just after "<pre>", so a screen's first
  // row is kept even when it is empty.
  out += "<pre class=\"screen\">\n";
  for (std::size_t r = 0; r < screen.rows.size(); ++r) {
    if (r > 0 && starts_cleared_screen(screen, r)) out += "</pre>\n<pre class=\"screen\">\n";
    append_row(out, screen.rows[r]);
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace tsc::show
