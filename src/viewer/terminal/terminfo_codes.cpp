#include "viewer/terminal/terminfo_codes.h"

#include <term.h>
// The terminal database's header names every capability as a macro; these
// three are also names of this program's own.
#undef columns
#undef lines
#undef insert_character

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

namespace {

std::string with_parameters(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s != nullptr ? strip_padding(s) : std::string();
}

// Two select-graphic-rendition sequences ("ESC [ 3 3 m", "ESC [ 4 4 m") as
// one; both as they are when either is of another form.
std::string joined_sgr(const std::string& a, const std::string& b) {
  auto plain = [](const std::string& s) {
    return s.size() > 3 && s.starts_with("\x1b[") && s.back() == 'm' &&
           s.find('\x1b', 1) == std::string::npos;
  };
  if (!plain(a) || !plain(b)) return a + b;
  return a.substr(0, a.size() - 1) + ";" + b.substr(2);
}

// n times a sequence that does it once, or the one that takes a count,
// whichever is shorter; empty when the terminal has neither.
std::string counted(const std::string& once, const std::string& with_count, int n) {
  std::string repeated;
  if (!once.empty()) {
    for (int i = 0; i < n; ++i) repeated += once;
  }
  const std::string counted =
      n == 1 && !once.empty() ? std::string() : with_parameters(with_count, n);
  if (repeated.empty()) return counted;
  if (counted.empty() || repeated.size() <= counted.size()) return repeated;
  return counted;
}

// The capabilities of the description set up last, read into codes.
std::string text(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return strip_padding(s);
}

// The string capabilities the viewer uses, by their description names.
struct StringCapability {
  const char* name;
  std::string TerminalCodes::*field;
};
constexpr StringCapability kStrings[] = {
    {"cup", &TerminalCodes::cup},     {"hpa", &TerminalCodes::hpa},
    {"vpa", &TerminalCodes::vpa},     {"cuf", &TerminalCodes::cuf},
    {"cuf1", &TerminalCodes::cuf1},   {"cub1", &TerminalCodes::cub1},
    {"cuu1", &TerminalCodes::cuu1},   {"civis", &TerminalCodes::civis},
    {"cnorm", &TerminalCodes::cnorm}, {"csr", &TerminalCodes::csr},
    {"ind", &TerminalCodes::ind},     {"ri", &TerminalCodes::ri},
    {"indn", &TerminalCodes::indn},   {"rin", &TerminalCodes::rin},
    {"il", &TerminalCodes::il},       {"il1", &TerminalCodes::il1},
    {"dl", &TerminalCodes::dl},       {"dl1", &TerminalCodes::dl1},
    {"el", &TerminalCodes::el},       {"ech", &TerminalCodes::ech},
    {"rep", &TerminalCodes::rep},     {"ich", &TerminalCodes::ich},
    {"ich1", &TerminalCodes::ich1},   {"smir", &TerminalCodes::smir},
    {"rmir", &TerminalCodes::rmir},   {"sgr0", &TerminalCodes::sgr0},
    {"bold", &TerminalCodes::bold},   {"rev", &TerminalCodes::rev},
    {"smul", &TerminalCodes::smul},   {"setaf", &TerminalCodes::setaf},
    {"setab", &TerminalCodes::setab}, {"clear", &TerminalCodes::clear},
    {"smcup", &TerminalCodes::smcup}, {"rmcup", &TerminalCodes::rmcup},
    {"smkx", &TerminalCodes::smkx},   {"rmkx", &TerminalCodes::rmkx},
    {"bel", &TerminalCodes::bel},
};

}  // namespace

std::string TerminalCodes::move(int col, int row) const {
  std::string out = with_parameters(cup, row - 1, col - 1);
  // "ESC [ row ; 1 H" says the same without the column, which is 1 by default.
  if (col == 1 && out.starts_with("\x1b[") && out.ends_with(";1H") &&
      out.find_first_not_of("0123456789", 2) == out.size() - 3) {
    out.erase(out.size() - 3, 2);
  }
  return out;
}

std::string TerminalCodes::column(int col) const {
  return with_parameters(hpa, col - 1);
}

std::string TerminalCodes::row(int row) const {
  return with_parameters(vpa, row - 1);
}

std::string TerminalCodes::right(int n) const {
  return counted(cuf1, cuf, n);
}

std::string TerminalCodes::left(int n) const {
  // A backspace moves left on every terminal that has cub1 as one.
  return counted(cub1, {}, n);
}

std::string TerminalCodes::style(const TerminalStyle& st) const {
  std::string out = sgr0;
  if (st.bold) out += bold;
  if (st.reverse) out += rev;
  if (st.underline) out += smul;
  if (depth != ColourDepth::none) {
    out += joined_sgr(with_parameters(setaf, st.fg), with_parameters(setab, st.bg));
  }
  return out;
}

std::string TerminalCodes::added(const TerminalStyle& from, const TerminalStyle& to) const {
  std::string attributes;
  if (to.bold && !from.bold) attributes += bold;
  if (to.reverse && !from.reverse) attributes += rev;
  if (to.underline && !from.underline) attributes += smul;
  std::string colours;
  if (depth != ColourDepth::none) {
    const std::string fg = from.fg == to.fg ? std::string() : with_parameters(setaf, to.fg);
    const std::string bg = from.bg == to.bg ? std::string() : with_parameters(setab, to.bg);
    if ((from.fg != to.fg && fg.empty()) || (from.bg != to.bg && bg.empty())) return {};
    colours = joined_sgr(fg, bg);
    if (fg.empty() || bg.empty()) colours = fg + bg;
  }
  if (attributes.empty()) return colours;
  if (colours.empty()) return attributes;
  return joined_sgr(attributes, colours);
}

std::string TerminalCodes::region(int top, int bottom) const {
  return with_parameters(csr, top - 1, bottom - 1);
}

std::string TerminalCodes::scroll_up(int n) const {
  return counted(ind, indn, n);
}

std::string TerminalCodes::scroll_down(int n) const {
  return counted(ri, rin, n);
}

std::string TerminalCodes::insert_lines(int n) const {
  return counted(il1, il, n);
}

std::string TerminalCodes::delete_lines(int n) const {
  return counted(dl1, dl, n);
}

std::string TerminalCodes::erase_cells(int n) const {
  return with_parameters(ech, n);
}

TerminalCodes::Insertion TerminalCodes::insert_character() const {
  // A blank inserted first and then written over, or the character written
  // in insert mode.
  if (!ich1.empty()) return {ich1, {}};
  if (!ich.empty()) return {with_parameters(ich, 1), {}};
  if (!smir.empty() && !rmir.empty()) return {smir, rmir};
  return {};
}

std::string TerminalCodes::repeat(unsigned char ch, int n) const {
  return with_parameters(rep, ch, n);
}

std::optional<TerminalCodes> load_terminal_codes(const std::string& term, bool no_colour) {
  TERMINAL* const before = cur_term;
  int error = 0;
  if (term.empty() || setupterm(term.c_str(), -1, &error) != 0) {
    set_curterm(before);
    return std::nullopt;
  }
  TerminalCodes c;
  c.auto_margins = tigetflag("am") > 0;
  c.delayed_wrap = tigetflag("xenl") > 0;
  c.back_colour_erase = tigetflag("bce") > 0;
  c.moves_in_style = tigetflag("msgr") > 0;
  c.columns = std::max(tigetnum("cols"), 0);
  c.lines = std::max(tigetnum("lines"), 0);
  c.colours = std::max(tigetnum("colors"), 0);
  for (const auto& [name, field] : kStrings) c.*field = text(name);
  for (const KeyCapability& cap : key_capabilities()) {
    std::string bytes = text(std::string(cap.name).c_str());
    if (!bytes.empty()) c.keys.push_back(KeySequence{std::move(bytes), cap.key});
  }
  del_curterm(cur_term);
  set_curterm(before);
  // Colours need both a foreground and a background; eight at the least.
  const bool can_colour = !c.setaf.empty() && !c.setab.empty();
  if (!no_colour && can_colour && c.colours >= 16) {
    c.depth = ColourDepth::sixteen;
  } else if (!no_colour && can_colour && c.colours >= 8) {
    c.depth = ColourDepth::eight;
  }
  return c;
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

}  // namespace tsc::viewer
