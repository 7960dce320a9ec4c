#include "viewer/screen/terminal_style.h"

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

}  // namespace tsc::viewer
