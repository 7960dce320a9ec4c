#pragma once
// The manual viewer's main program: it starts the screen in the chosen colour
// scheme, opens in the section menu or on the manual's first page, hands the
// reader's keys to the pager, and ends the program.

#include <span>
#include <string>

#include "viewer/terminal/terminal_session.h"
#include "viewer/viewer_context.h"

namespace tsc::viewer {

// The attribute the screen is left in at exit. A terminal cannot say which
// attribute the cell under its cursor had, so it is the PC's own default,
// light grey on black.
inline constexpr std::uint8_t kStartUpAttr = 0x07;

// The start-up sequence up to the first screen: display kind, colour scheme,
// a cleared screen with the cursor off, the view at line 1, the section names
// prepared. false when the command line's colour argument is not a scheme
// number. show_first_screen (pager.h) follows.
bool start_viewer(ViewerContext& v, std::span<const std::string> arguments);
// The cursor back on and the screen cleared in the start-up attribute.
void end_viewer(ViewerContext& v);

// The whole program on the reader's terminal: start, the keys until Q or a yes
// to the quit question, the end. Exit code 0, also after an invalid colour
// argument; 1 only when there is no terminal to show the manual on.
int run(int argc, char** argv);
// The same on a session handed in, not yet started; it is stopped on every
// way out, a failure that nothing caught included.
int run(int argc, char** argv, TerminalSession& terminal);

}  // namespace tsc::viewer
