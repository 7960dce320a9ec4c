#pragma once
// The manual viewer's main program: it starts the screen in the chosen colour
// scheme, shows the manual 23 lines at a time between the title line and the
// status line, reads the reader's keys, and ends the program.

#include <span>
#include <string>

#include "viewer/viewer_context.h"

namespace tsc::viewer {

// The attribute the screen is left in at exit. A terminal cannot say which
// attribute the cell under its cursor had, so it is the PC's own default,
// light grey on black.
inline constexpr std::uint8_t kStartUpAttr = 0x07;

// The start-up sequence up to the first screen: display kind, colour scheme,
// a cleared screen with the cursor off, the view at line 1, the section names
// prepared, the title line, the text area and the status line. false when the
// command line's colour argument is not a scheme number; nothing is shown then.
bool start_viewer(ViewerContext& v, std::span<const std::string> arguments);
// Reads keys until an ordinary Q.
void run_key_loop(ViewerContext& v);
// The cursor back on and the screen cleared in the start-up attribute.
void end_viewer(ViewerContext& v);

// The whole program on the reader's terminal. Exit code 0, also after an
// invalid colour argument; 1 only when there is no terminal to show the manual on.
int run_viewer(int argc, char** argv);

}  // namespace tsc::viewer
