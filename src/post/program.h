#pragma once
// tsc-post: the board's post-call steps on the Linux host, for a board in an
// emulator (started by a watcher when the board marks the end of a call) or a
// board that runs on Linux (started after each call).

namespace tsc::post {

// The program. Returns the exit status: 0 when the screen is in place or
// there was nothing to do, 1 when a step failed (the screen untouched), 2 for
// a bad command line.
int run(int argc, char** argv);

}  // namespace tsc::post
