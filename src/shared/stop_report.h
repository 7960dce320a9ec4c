#pragma once
// Ends a program after a run-time stop: the message on the console, the key
// wait when someone sits at the keyboard, the display restored, exit code 255.

#include <functional>
#include <string_view>

#include "shared/console.h"
#include "shared/run_time_stop.h"

namespace tsc {

// Shows the stop and restores the console; returns the exit code.
int report_stop(Console& console, const RunTimeStop& stop, std::string_view module);

// Runs a program's body; a run-time stop (or running out of memory) is
// reported as such. The body's files are closed before the report, keeping
// what was written.
int run_with_stop(Console& console, std::string_view module, const std::function<int()>& body);

}  // namespace tsc
