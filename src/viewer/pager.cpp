#include "viewer/pager.h"

#include <string_view>

#include "viewer/menu.h"
#include "viewer/print_run.h"
#include "viewer/screen/colours.h"
#include "viewer/screen/dialogues.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/status_lines.h"
#include "viewer/screen/text_rows.h"
#include "viewer/search.h"
#include "viewer/send_to_file.h"

namespace tsc::viewer {

namespace {

// The hit's characters again, unchanged, in the highlight attribute; the
// columns outside the screen are left out.
void draw_hit_mark(ViewerContext& v) {
  const HitMark& mark = v.mark;
  if (mark.line == 0) return;
  ScreenState& s = v.screen;
  const int row = mark.line - v.top_line + kFirstTextRow;
  if (row < kFirstTextRow || row > kLastTextRow) return;
  for (int col = mark.first_col; col < mark.first_col + mark.length; ++col) {
    if (col < 1 || col > kScreenCols) continue;
    const char shown = static_cast<char>(char_at(s, col, row));
    write_at(s, col, row, s.highlight_attr, std::string_view(&shown, 1));
  }
}

}  // namespace

void redraw_pager_screen(ViewerContext& v) {
  // A mark whose line has left the screen would come back unmarked.
  const int row = v.mark.line - v.top_line + kFirstTextRow;
  if (row < kFirstTextRow || row > kLastTextRow) forget_hit_mark(v);
  redraw_status_lines(v.screen, v.store, v.top_line);
  redraw_text_area(v.screen, v.store, v.top_line, v.h_offset);
  draw_hit_mark(v);
}

void forget_hit_mark(ViewerContext& v) {
  v.mark = HitMark{};
}

namespace {

// Ctrl+PgDn's scan code 0x76 is a lower-case letter's value, so the pager's
// upper-casing turns it into 0x56.
constexpr std::uint8_t kCtrlPgDnUpperCased = 0x56;

enum class Outcome { go_on, quit };

int line_count(const ViewerContext& v) {
  return v.store.line_count();
}

// The view moves to another place or shifts: the text area is drawn afresh,
// without the mark of a hit.
void move_to(ViewerContext& v, int top_line) {
  v.top_line = static_cast<std::uint16_t>(top_line);
  forget_hit_mark(v);
}

void line_up(ViewerContext& v) {
  if (v.top_line > 1) --v.top_line;
}

void page_down(ViewerContext& v) {
  if (v.top_line + kPageStep < line_count(v)) move_to(v, v.top_line + kPageStep);
}

void page_up(ViewerContext& v) {
  if (v.top_line > 1) move_to(v, v.top_line <= kPageStep ? 1 : v.top_line - kPageStep);
}

// The last 23 lines, when there are more than fit.
void go_end(ViewerContext& v) {
  if (line_count(v) > kTextRows) move_to(v, line_count(v) - kPageStep);
}

void shift_view(ViewerContext& v, int columns) {
  v.h_offset = static_cast<std::uint8_t>(v.h_offset + columns);
  forget_hit_mark(v);
}

void shift_one_left(ViewerContext& v) {
  if (v.h_offset > 0) shift_view(v, -1);
}

void shift_one_right(ViewerContext& v) {
  if (v.h_offset <= kLastShiftable) shift_view(v, 1);
}

void shift_tab_left(ViewerContext& v) {
  if (v.h_offset > 7) shift_view(v, -8);
}

void shift_tab_right(ViewerContext& v) {
  if (v.h_offset <= kLastShiftable) shift_view(v, 8);
}

// Steps the store's own scheme, whichever scheme the command line chose.
void next_colour_scheme(ViewerContext& v) {
  if (!v.screen.colour()) return;
  const int scheme = v.store.colour_scheme();
  v.store.set_colour_scheme(scheme >= kLastScheme ? 0 : scheme + 1);
  apply_colour_scheme(v.screen, v.store.colour_scheme());
  derive_prompt_attribute(v.screen, v.store);
  forget_hit_mark(v);
}

void find(ViewerContext& v) {
  v.search.repeat = false;
  run_search(v);
}

void repeat_find(ViewerContext& v) {
  if (v.search.text.empty()) return;
  v.search.repeat = true;
  run_search(v);
  v.search.repeat = false;
}

void print(ViewerContext& v) {
  const int permission = v.store.output_permission();
  if (permission == 1 || permission == 3) run_print(v);
}

void send_to_file(ViewerContext& v) {
  const int permission = v.store.output_permission();
  if (permission == 2 || permission == 3) run_send_to_file(v);
}

void menu(ViewerContext& v) {
  if (v.store.menu_count() > 1) open_section_menu(v);
}

// "Quit? (Y/N)" with the cursor on the Y; Enter or Y quits, Esc or N goes
// back to the manual.
Outcome quit_question(ViewerContext& v) {
  const OneKeyQuestion question{"  Quit? (Y/N) Y  ", "YN\r\x1b", 3,
                                role_colours(v.screen.monochrome()).plain};
  const unsigned char answer = ask_one_key(v.screen, v.platform, v.store, v.top_line, question);
  return answer == 'Y' || answer == kKeyEnter ? Outcome::quit : Outcome::go_on;
}

void act_on_extended(ViewerContext& v, std::uint8_t code) {
  switch (code) {
    case kScanUp:
      return line_up(v);
    case kScanDown:
      return line_down(v);
    case kScanPgDn:
      return page_down(v);
    case kScanPgUp:
      return page_up(v);
    case kScanHome:
    case kScanCtrlPgUp:
      return move_to(v, 1);
    case kScanEnd:
    case kCtrlPgDnUpperCased:
      return go_end(v);
    case kScanLeft:
      return shift_one_left(v);
    case kScanRight:
      return shift_one_right(v);
    case kScanShiftTab:
      return shift_tab_left(v);
    case kScanAltC:
      return next_colour_scheme(v);
  }
}

Outcome act_on_ordinary(ViewerContext& v, std::uint8_t code) {
  switch (code) {
    case ' ':
      line_down(v);
      break;
    case kKeyTab:
      shift_tab_right(v);
      break;
    case 'I':
      show_info_box(v.screen, v.platform, v.store);
      break;
    case 'F':
      find(v);
      break;
    case 'R':
      repeat_find(v);
      break;
    case 'P':
      print(v);
      break;
    case 'T':
      send_to_file(v);
      break;
    case 'M':
      menu(v);
      break;
    case kKeyEsc:
      return quit_question(v);
    case 'Q':
      return Outcome::quit;
  }
  return Outcome::go_on;
}

}  // namespace

void line_down(ViewerContext& v) {
  if (v.top_line + kPageStep < line_count(v)) ++v.top_line;
}

void show_first_screen(ViewerContext& v) {
  if (v.store.menu_count() < 2) {
    redraw_pager_screen(v);
    return;
  }
  open_section_menu(v);
}

void run_key_loop(ViewerContext& v) {
  for (;;) {
    redraw_pager_screen(v);
    const Key key = read_key(v.screen, v.platform);
    // Extended codes are upper-cased too, so Alt+F1 (0x68) acts as Up.
    const std::uint8_t code = upper_char(key.code);
    if (key.extended) {
      act_on_extended(v, code);
    } else if (act_on_ordinary(v, code) == Outcome::quit) {
      return;
    }
  }
}

}  // namespace tsc::viewer
