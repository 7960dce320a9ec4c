#include "viewer/terminal/terminfo_codes.h"

#include <curses.h>
#include <term.h>

#include <climits>
#include <cwchar>

#include "shared/pc_colour.h"

namespace tsc::viewer {

namespace {

// The terminal's colour number for a PC colour 0..15 (bright ones 8..15).
int terminal_colour(int pc) {
  return ansi_hue(pc) + (pc_bright(pc) ? 8 : 0);
}

// A readable foreground on a base colour that the text's own colour cannot
// show against: black on the light ones, light grey on the dark ones.
int contrast_hue(int hue) {
  const bool light = hue == 2 || hue == 3 || hue == 6 || hue == 7;
  return light ? 0 : 7;
}

// Perceived brightness of a PC colour, to tell light text on dark from dark
// text on light when there are no colours.
int luminance(int pc) {
  const std::uint32_t rgb = pc_rgb(pc);
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return 299 * r + 587 * g + 114 * b;
}

TerminalStyle monochrome_style(int fg, int bg) {
  TerminalStyle st;
  if (fg == bg) {
    st.blank = true;
    return st;
  }
  st.reverse = luminance(bg) > luminance(fg);
  st.bold = !st.reverse && pc_bright(fg);
  // The monochrome adapter's underline: blue (or light blue) text on black.
  st.underline = !st.reverse && (fg & 7) == 1 && bg == 0;
  return st;
}

}  // namespace

TerminalStyle terminal_style(std::uint8_t attr, ColourDepth depth) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x0F;
  if (depth == ColourDepth::none) return monochrome_style(fg, bg);

  TerminalStyle st;
  if (depth == ColourDepth::sixteen) {
    st.fg = terminal_colour(fg);
    st.bg = terminal_colour(bg);
  } else {
    // Eight colours: a bright foreground is the base colour in bold; a bright
    // background cannot be had and falls back to its base colour.
    st.fg = ansi_hue(fg);
    st.bg = ansi_hue(bg);
    st.bold = pc_bright(fg);
  }
  if (fg == bg) {
    st.blank = true;
    st.bold = false;
    st.fg = contrast_hue(st.bg & 7);
  } else if (st.fg == st.bg) {
    // Two PC colours that the terminal can only show as one (light blue on
    // blue with eight colours): keep the text readable.
    st.fg = contrast_hue(st.bg);
    st.bold = false;
  }
  return st;
}

int colour_pair_of(const TerminalStyle& style, ColourDepth depth) {
  const int n = colours_of(depth);
  if (n == 0) return 0;
  const int fg = style.fg < style.bg ? style.fg : style.fg - 1;
  return 1 + style.bg * (n - 1) + fg;
}

int colour_pairs_needed(ColourDepth depth) {
  const int n = colours_of(depth);
  return n * (n - 1);
}

int colours_of(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::sixteen:
      return 16;
    case ColourDepth::eight:
      return 8;
    default:
      return 0;
  }
}

namespace {

bool is_capability(const char* s) {
  return s != nullptr && s != reinterpret_cast<char*>(-1);
}

std::string with_parameters(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s != nullptr ? strip_padding(s) : std::string();
}

// Two select-graphic-rendition sequences ("ESC [ 3 3 m", "ESC [ 4 4 m") as
// one; nothing when either is of another form.
std::string joined_sgr(const std::string& a, const std::string& b) {
  auto plain = [](const std::string& s) {
    return s.size() > 3 && s.starts_with("\x1b[") && s.back() == 'm' &&
           s.find('\x1b', 1) == std::string::npos;
  };
  if (!plain(a) || !plain(b)) return a + b;
  return a.substr(0, a.size() - 1) + ";" + b.substr(2);
}

}  // namespace

std::string capability(const char* name) {
  const char* s = tigetstr(name);
  return is_capability(s) ? strip_padding(s) : std::string();
}

void TerminfoCodes::read(ColourDepth depth, const std::array<wchar_t, 256>& glyphs) {
  depth_ = depth;
  cup_ = capability("cup");
  cuf_ = capability("cuf");
  csr_ = capability("csr");
  ind_ = capability("ind");
  ri_ = capability("ri");
  // Without back colour erase an erased row is in the terminal's own
  // colours, not the viewer's.
  el_ = tigetflag("bce") > 0 ? capability("el") : std::string();
  sgr0_ = capability("sgr0");
  bold_ = capability("bold");
  rev_ = capability("rev");
  smul_ = capability("smul");
  setaf_ = capability("setaf");
  setab_ = capability("setab");
  clear_ = capability("clear");
  for (int b = 0; b < 256; ++b) {
    char buf[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(buf, glyphs[b], &state);
    glyph_[b] = n == static_cast<std::size_t>(-1) ? std::string("?") : std::string(buf, n);
  }
}

std::string TerminfoCodes::move(int col, int row) const {
  std::string out = with_parameters(cup_, row - 1, col - 1);
  // "ESC [ row ; 1 H" says the same without the column, which is 1 by default.
  if (col == 1 && out.starts_with("\x1b[") && out.ends_with(";1H") &&
      out.find_first_not_of("0123456789", 2) == out.size() - 3) {
    out.erase(out.size() - 3, 2);
  }
  return out;
}

std::string TerminfoCodes::right(int n) const {
  return with_parameters(cuf_, n);
}

std::string TerminfoCodes::style(const TerminalStyle& st) const {
  std::string out = sgr0_;
  if (st.bold) out += bold_;
  if (st.reverse) out += rev_;
  if (st.underline) out += smul_;
  if (depth_ != ColourDepth::none) {
    out += joined_sgr(with_parameters(setaf_, st.fg), with_parameters(setab_, st.bg));
  }
  return out;
}

std::string TerminfoCodes::colours(const TerminalStyle& from, const TerminalStyle& to) const {
  if (depth_ == ColourDepth::none) return {};
  const std::string fg = from.fg == to.fg ? std::string() : with_parameters(setaf_, to.fg);
  const std::string bg = from.bg == to.bg ? std::string() : with_parameters(setab_, to.bg);
  if (fg.empty() || bg.empty()) return fg + bg;
  return joined_sgr(fg, bg);
}

std::string TerminfoCodes::region(int top, int bottom) const {
  return with_parameters(csr_, top - 1, bottom - 1);
}

std::string strip_padding(std::string_view capability) {
  std::string out;
  std::size_t i = 0;
  while (i < capability.size()) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      const std::size_t close = capability.find('>', i + 2);
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
    }
    out += capability[i];
    ++i;
  }
  return out;
}

char ascii_stand_in(unsigned char b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  // 0x80..0xAF: accented letters, currency signs and the Spanish punctuation.
  static constexpr std::string_view kHigh = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>";
  if (b >= 0x80 && b < 0x80 + kHigh.size()) return kHigh[b - 0x80];
  if (b >= 0xB0 && b <= 0xB2) return '#';  // shades
  if (b == 0xB3 || b == 0xBA) return '|';
  if (b == 0xC4 || b == 0xCD) return '-';
  if (b >= 0xB4 && b <= 0xDA) return '+';  // the other frame pieces
  if (b >= 0xDB && b <= 0xDF) return '#';  // blocks
  switch (b) {
    case 0x18:
    case 0x1E:
      return '^';
    case 0x19:
    case 0x1F:
      return 'v';
    case 0x1A:
    case 0x10:
      return '>';
    case 0x1B:
    case 0x11:
      return '<';
    case 0x07:
    case 0x09:
    case 0xF9:
    case 0xFA:
      return '.';
    case 0x00:
    case 0xFF:
      return ' ';
    case 0xE1:
      return 'B';
    case 0xF1:
      return '+';
    case 0xF8:
      return 'o';
    case 0xFE:
      return '#';
    default:
      return '?';
  }
}

}  // namespace tsc::viewer
