#include "viewer/program.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "shared/command_line.h"
#include "shared/file_descriptor.h"
#include "shared/terminal_restore.h"
#include "viewer/output_owner.h"
#include "viewer/pager.h"
#include "viewer/printer.h"
#include "viewer/screen/colours.h"
#include "viewer/screen/screen.h"
#include "viewer/terminal/terminal_session.h"

namespace tsc::viewer {

bool start_viewer(ViewerContext& v, std::span<const std::string> arguments) {
  ScreenState& s = v.screen;
  detect_display(s, v.platform);
  v.search = SearchState{};
  if (!choose_initial_scheme(s, v.store, arguments)) return false;
  v.file_name.clear();
  v.h_offset = 0;
  s.current_attr = s.normal_attr;
  fill_rect(s, 1, 1, kScreenCols, kScreenRows, role_colours(s.monochrome()).plain, ' ');
  cursor_off(s);
  v.top_line = 1;
  v.menu_selection = 1;
  v.store.prepare_section_names();
  return true;
}

void end_viewer(ViewerContext& v) {
  ScreenState& s = v.screen;
  cursor_on(s);
  s.current_attr = kStartUpAttr;
  fill_rect(s, 1, 1, CellGrid::kCols, CellGrid::kRows, kStartUpAttr, ' ');
}

namespace {

constexpr ProgramHelp kHelp{
    "tsc-doc",
    "usage: tsc-doc [SCHEME]\n"
    "       tsc-doc --help | --version\n"
    "\n"
    "Pages through the manual built into the program, in a terminal of at least\n"
    "80 x 25. SCHEME is a colour scheme number, 0 to 18; a number out of range\n"
    "prints the valid ones. Inside: M the section menu, F find, R find again,\n"
    "I information, P print, T save to a file, Alt+C colours, Esc, Q or Ctrl-C\n"
    "quit.\n"
    "\n"
    "Reads   only the manual built into the program\n"
    "Writes  the printer named by TSC_PRINTER (a device, a file or |command;\n"
    "        /dev/lp0 by default), and a file the reader names when saving\n"
    "\n"
    "Exit status 0; 1 when standard input or output is not a terminal, or one\n"
    "that cannot move its cursor; 70 after an internal failure.\n"};

// The whole program, from the command line to the screen given back.
int view(int argc, char** argv, TerminalSession& terminal) {
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  ManualStore store = ManualStore::built_in();
  const SessionStart how = terminal.start();
  PrinterDevice printer(printer_from_environment(), printer_choice_from_environment());
  ScreenState screen;
  ViewerContext v{.screen = screen,
                  .platform = terminal,
                  .store = store,
                  .search = {},
                  .file_name = {},
                  .printer = &printer};
  if (!start_viewer(v, arguments)) {
    // The message has to stay readable after the program has ended, so it goes
    // to the terminal's normal screen, once full-screen mode is left.
    terminal.stop();
    std::fputs(invalid_colour_text().c_str(), stdout);
    return 0;
  }
  if (how != SessionStart::started) {
    std::fputs((refusal_text(how) + "\n").c_str(), stderr);
    return 1;
  }
  try {
    show_first_screen(v);
    run_key_loop(v);
  } catch (const ReaderEnds&) {
    // Ctrl-C, or Q or Esc at a small terminal's notice: the end Q makes.
  }
  end_viewer(v);
  // Leaving full-screen mode brings back what the terminal showed before.
  terminal.stop();
  // Why a file was not written where the bottom row could only say so.
  for (const std::string& line : output_refusals()) std::fputs(line.c_str(), stderr);
  return 0;
}

}  // namespace

int run(int argc, char** argv, TerminalSession& terminal) {
  open_closed_standard_streams();
  take_file_size_limit_as_write_error();
  // A failure nothing else catches gives the terminal back on its way out,
  // before the failure is named.
  struct StopOnTheWayOut {
    TerminalSession& terminal;
    ~StopOnTheWayOut() { terminal.stop(); }
  };
  return run_with_last_resort("tsc-doc", [&] {
    StopOnTheWayOut stop{terminal};
    return view(argc, argv, terminal);
  });
}

int run(int argc, char** argv) {
  TerminalSession terminal;
  return run(argc, argv, terminal);
}

}  // namespace tsc::viewer
