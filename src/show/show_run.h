#pragma once
// tsc-show: a display file shown as callers see it, and written out as a web
// page or an ANSI art file for the board's site.

namespace tsc::show {

// The whole program. Exit status: 0 when shown, 1 when a file could not be
// read or written (the message names the file and the reason), 2 for a bad
// command line.
int run(int argc, char** argv);

}  // namespace tsc::show
