#include "viewer/pager.h"

#include <cstdio>
#include <vector>

#include "viewer/screen/display_setup.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen_primitives.h"
#include "viewer/screen/status_lines.h"
#include "viewer/screen/terminal_platform.h"
#include "viewer/screen/text_rows.h"

namespace tsc::viewer {

namespace {

void redraw_view(ViewerContext& v) {
  redraw_text_area(v.screen, v.store, v.top_line);
}

}  // namespace

bool start_viewer(ViewerContext& v, std::span<const std::string> arguments) {
  ScreenState& s = v.screen;
  // The terminal always shows bit 7 as a bright background: blinking is off.
  detect_display(s, v.platform);
  if (!choose_initial_scheme(s, v.store, arguments)) return false;
  s.h_offset = 0;
  s.current_attr = s.normal_attr;
  fill_rect(s, 1, 1, CellGrid::kCols, CellGrid::kRows, 0x07, ' ');
  cursor_off(s);
  v.top_line = 1;
  v.menu_selection = 1;
  v.store.prepare_section_names();
  redraw_status_lines(s, v.store, v.top_line);
  redraw_view(v);
  return true;
}

void run_key_loop(ViewerContext& v) {
  for (;;) {
    const Key key = read_key(v.screen, v.platform);
    const unsigned char code = upper_char(key.code);
    if (!key.extended && code == 'Q') return;
    update_position_display(v.screen, v.store, v.top_line);
  }
}

void end_viewer(ViewerContext& v) {
  ScreenState& s = v.screen;
  cursor_on(s);
  s.current_attr = kStartUpAttr;
  fill_rect(s, 1, 1, CellGrid::kCols, CellGrid::kRows, kStartUpAttr, ' ');
}

int run_viewer(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  ManualStore store = ManualStore::built_in();
  TerminalPlatform terminal;
  const bool on_terminal = terminal.start();
  ScreenState screen;
  ViewerContext v{
      .screen = screen, .platform = terminal, .store = store, .search = {}, .file_name = {}};
  if (!start_viewer(v, arguments)) {
    // The message has to stay readable after the program has ended, so it goes
    // to the terminal's normal screen, once full-screen mode is left.
    terminal.stop();
    std::fputs(invalid_colour_text().c_str(), stdout);
    return 0;
  }
  if (!on_terminal) {
    std::fputs("tsc-doc: the manual needs a terminal on standard input and output\n", stderr);
    return 1;
  }
  run_key_loop(v);
  end_viewer(v);
  // Leaving full-screen mode brings back what the terminal showed before.
  terminal.stop();
  return 0;
}

}  // namespace tsc::viewer
