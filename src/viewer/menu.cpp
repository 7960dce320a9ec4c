/*
 * Lays the section names out in one to three columns, draws them, turns keys into a selected entry
 * and moves the pager to it. Entries are numbered from 1 down each column in turn; c1 and c12 are
 * the last numbers of the first two columns, and both the drawing and the arrow keys reckon from
 * them. open_section_menu() is the whole path: colours, cleared screen, run_menu(), new top line,
 * pager redrawn. For three columns the names are cut before the layout is made, because the layout
 * takes its width from the store.
 */
#include "viewer/menu.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "viewer/pager.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"

namespace tsc::viewer {

// Must agree with menu_layout(), which uses two columns up to 30; otherwise three columns could be
// laid out with uncut names.
bool uses_three_columns(int n) {
  return n >= 31;
}

MenuLayout menu_layout(int n, int w) {
  MenuLayout layout;
  layout.count = n;
  layout.width = w;
  if (n <= 15) {
    layout.columns = 1;
    layout.c1 = n;
    layout.c12 = n;
    // Keeps the column near the middle of the screen: 15 names give y0 = 6 and rows 7 to 21, 8
    // names give y0 = 8 and rows 9 to 16.
    layout.y0 = 13 - n / 2 - (n < 9 ? 1 : 0);
    layout.left[0] = 41 - w / 2;
    return layout;
  }
  if (n <= 30) {
    layout.columns = 2;
    // An odd name goes to the first column: 17 names split into 9 and 8.
    layout.c1 = n - n / 2;
    layout.c12 = n;
    layout.y0 = 13 - layout.c1 / 2;
    layout.left[0] = 21 - w / 2;
    layout.left[1] = 61 - w / 2;
    return layout;
  }
  layout.columns = 3;
  // The first column takes a third, rounded up, and the second the larger half of the rest: 32
  // names give c1 = 11 and c12 = 22, so columns of 11, 11 and 10.
  layout.c1 = n / 3 + (n % 3 != 0 ? 1 : 0);
  const int rest = n - layout.c1;
  layout.c12 = layout.c1 + (rest - rest / 2);
  layout.y0 = 13 - layout.c1 / 2;
  // With w = 22 the columns start at 6, 30 and 54 and end at 27, 51 and 75, so two blanks stand
  // between them.
  layout.left[0] = 17 - w / 2;
  layout.left[1] = 41 - w / 2;
  layout.left[2] = 65 - w / 2;
  return layout;
}

MenuCell entry_cell(const MenuLayout& layout, int k) {
  if (k <= layout.c1) return {layout.left[0], layout.y0 + k};
  if (k <= layout.c12) return {layout.left[1], layout.y0 + k - layout.c1};
  return {layout.left[2], layout.y0 + k - layout.c12};
}

namespace {

// With one column there is nowhere to go; with two, both keys go to the same
// row of the other column, but never past the last name.
int beside_in_two_columns(const MenuLayout& layout, int s) {
  if (layout.columns == 1) return s;
  // With 17 names c1 is 9: entry 9 has no partner in the second column, and 18 is cut to 17, the
  // last name.
  return std::min(s > layout.c1 ? s - layout.c1 : s + layout.c1, layout.count);
}

}  // namespace

int entry_left_of(const MenuLayout& layout, int s) {
  if (layout.columns < 3) return beside_in_two_columns(layout, s);
  if (s <= layout.c1) return std::min(s + layout.c12, layout.count);
  if (s <= layout.c12) return s - layout.c1;
  // No cut is needed here, since the third column is never longer than the second.
  return s - layout.c12 + layout.c1;
}

int entry_right_of(const MenuLayout& layout, int s) {
  if (layout.columns < 3) return beside_in_two_columns(layout, s);
  if (s <= layout.c1) return s + layout.c1;
  // The third column may be one shorter: with 32 names, entry 22 would lead to 33 and is held at
  // 32.
  if (s <= layout.c12) return std::min(s - layout.c1 + layout.c12, layout.count);
  return s - layout.c12;
}

namespace {

std::size_t common_start(std::string_view name, std::string_view typed) {
  const std::size_t limit = std::min(name.size(), typed.size());
  std::size_t count = 0;
  while (count < limit && upper_char(static_cast<unsigned char>(name[count])) ==
                              upper_char(static_cast<unsigned char>(typed[count]))) {
    ++count;
  }
  return count;
}

}  // namespace

int best_matching_entry(const ManualStore& store, std::string_view typed) {
  int best = 0;
  std::size_t best_count = 0;
  for (int k = 1; k <= store.menu_count(); ++k) {
    const std::size_t count = common_start(store.section_name(k), typed);
    // The longest common start wins even if no name holds the whole text: "CONX" shares 1
    // character with "CALLS" and 3 with "CONFIG". Only a greater count replaces the best, so the
    // first of equals stays.
    if (count > best_count) {
      best = k;
      best_count = count;
    }
  }
  return best;
}

namespace {

// The 32 characters of the hint begin at column 18, so 20 typed ones fill columns 50 to 69, inside
// the frame.
constexpr int kMaxTyped = 20;
constexpr int kHintCol = 18;
constexpr int kHintRow = 24;
constexpr std::string_view kHint = "Use arrow keys or type letters: ";

bool is_name_character(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

// Three columns side by side leave room for 22 characters a name; longer
// names are cut for good, so the status line shows them cut too.
void cut_names_for_three_columns(ManualStore& store) {
  if (store.name_width() <= kThreeColumnNameWidth) return;
  for (int k = 1; k <= store.menu_count(); ++k) {
    store.set_section_name(k, store.section_name(k).substr(0, kThreeColumnNameWidth));
  }
  // The layout reads this width next; left as it was, it would space the columns for the uncut
  // names.
  store.set_name_width(kThreeColumnNameWidth);
}

// One opening of the menu: the layout, the selection and the typed letters.
struct OpenMenu {
  ViewerContext& v;
  MenuColours colours;
  MenuLayout layout;
  int selection = 1;
  std::string typed;

  ScreenState& s() { return v.screen; }

  void draw_entry(int k, std::uint8_t attr) {
    std::string name(v.store.section_name(k));
    // Pads or cuts to the common width, so the selection bar is equally long on every name and
    // drawing again covers all of it.
    name.resize(static_cast<std::size_t>(layout.width), ' ');
    const MenuCell cell = entry_cell(layout, k);
    write_at(s(), cell.col, cell.row, attr, name);
  }

  void draw() {
    draw_frame(s(), 1, 1, CellGrid::kCols, CellGrid::kRows, colours.menu, kFrameSingle);
    const std::uint8_t heading_attr = colours.heading();
    for (int k = 1; k <= v.store.heading_count(); ++k) {
      write_centred(s(), 1, CellGrid::kCols, k, heading_attr, v.store.menu_heading(k));
    }
    for (int k = 1; k <= layout.count; ++k) draw_entry(k, colours.menu);
    cursor_on(s());
    draw_entry(selection, colours.selection);
    s().current_attr = colours.menu;
    // Written last, so that the cursor is left behind the hint, where type() puts the first
    // letter.
    go_to(s(), kHintCol, kHintRow);
    write_at_cursor(s(), kHint);
  }

  // Up and Down wrap round at the ends, and a code not listed changes nothing. The typed letters
  // stay, so the next one is matched together with them.
  void handle_extended(std::uint8_t code) {
    const int n = layout.count;
    switch (code) {
      case kScanUp:
        selection = selection > 1 ? selection - 1 : n;
        return;
      case kScanDown:
        selection = selection < n ? selection + 1 : 1;
        return;
      case kScanHome:
        selection = 1;
        return;
      case kScanEnd:
        selection = n;
        return;
      case kScanLeft:
        selection = entry_left_of(layout, selection);
        return;
      case kScanRight:
        selection = entry_right_of(layout, selection);
        return;
    }
  }

  void type(unsigned char c) {
    // Dropped before it is shown, so the screen and the typed text stay the same.
    if (static_cast<int>(typed.size()) >= kMaxTyped) return;
    const char ch = static_cast<char>(c);
    write_at_cursor(s(), std::string_view(&ch, 1));
    typed += ch;
    const int best = best_matching_entry(v.store, typed);
    // With no match the bar stays where it is.
    if (best != 0) selection = best;
  }

  // Takes back a letter on the screen and in the text, but does not match again, so the selection
  // stays.
  void rub_out() {
    if (typed.empty()) return;
    typed.pop_back();
    const CursorPosition at = where(s());
    go_to(s(), at.col - 1, at.row);
    write_at_cursor(s(), " ");
    // Writing the blank moved the cursor on; it goes back so the next letter lands here.
    go_to(s(), at.col - 1, at.row);
  }

  void handle_ordinary(unsigned char code) {
    if (is_name_character(code)) {
      type(code);
      return;
    }
    if (code == kKeyBackspace) rub_out();
  }

  // Returns false for Esc.
  bool run() {
    for (;;) {
      const Key key = read_key(s(), v.platform);
      // The bar comes off before the key is handled, because the handlers overwrite the selection
      // and the old entry would be lost.
      draw_entry(selection, colours.menu);
      if (key.extended) {
        handle_extended(key.code);
      } else if (key.code == kKeyEnter || key.code == kKeyEsc) {
        draw_entry(selection, colours.selection);
        return key.code == kKeyEnter;
      } else {
        handle_ordinary(key.code);
      }
      draw_entry(selection, colours.selection);
    }
  }
};

}  // namespace

MenuColours choose_menu_colours(ScreenState& s, ManualStore& store) {
  if (s.colour() && (store.menu_colour() < 1 || store.menu_colour() > 3)) store.set_menu_colour(1);
  return menu_colours(s.monochrome(), store.menu_colour());
}

bool run_menu(ViewerContext& v, const MenuColours& colours) {
  const int n = v.store.menu_count();
  if (uses_three_columns(n)) cut_names_for_three_columns(v.store);
  OpenMenu menu{.v = v,
                .colours = colours,
                .layout = menu_layout(n, v.store.name_width()),
                .selection = 1,
                .typed = {}};
  // Opens on the entry selected last time; a number outside the menu, such as 0, starts at the
  // first.
  if (v.menu_selection >= 1 && v.menu_selection <= n) menu.selection = v.menu_selection;
  menu.draw();
  const bool chosen = menu.run();
  // Kept after Esc as well, so the next opening finds the bar where it was left.
  v.menu_selection = static_cast<std::uint8_t>(menu.selection);
  cursor_off(v.screen);
  return chosen;
}

bool open_section_menu(ViewerContext& v) {
  const MenuColours colours = choose_menu_colours(v.screen, v.store);
  fill_rect(v.screen, 1, 1, CellGrid::kCols, CellGrid::kRows, colours.menu, ' ');
  const bool chosen = run_menu(v, colours);
  if (chosen) {
    // A damaged section table may hold a start of 0; the view never goes
    // above line 1.
    v.top_line = std::max<std::uint16_t>(1, v.store.section_start(v.menu_selection));
  }
  // Done after Esc too, because the menu has covered the pager's screen. The redraw follows the
  // change of top_line, so it shows the chosen section.
  forget_hit_mark(v);
  redraw_pager_screen(v);
  return chosen;
}

}  // namespace tsc::viewer
