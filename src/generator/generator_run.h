#pragma once
// One run of the callers display generator in the current directory: reads
// BBSTSC.CFG and the whole of ACTIVITY.1, writes CALLERS.BBS anew, and shows
// its progress on the console.

#include "generator/run_date.h"
#include "shared/console.h"

namespace tsc::generator {

// The run for the calls of `today`. Returns the exit status: 0 after a
// complete run, 255 after a run-time stop (reported on the console).
int run_generator(Console& console, const CalendarDate& today);

// The program: takes no arguments and lists the calls of the local date.
int run(int argc, char** argv);

}  // namespace tsc::generator
