#pragma once
// One run of the callers display generator in the current directory: reads
// BBSTSC.CFG and the whole of ACTIVITY.1, writes CALLERS.BBS anew, and shows
// its progress on the console.

#include <string>

#include "generator/generator_options.h"
#include "generator/run_date.h"
#include "shared/console.h"

namespace tsc::generator {

// What a run came to, for a program that runs the generator inside itself.
struct GeneratorOutcome {
  int exit_status = 0;       // 0 after a complete run, 255 after a run-time stop
  std::string stop_text;     // the stop's failure text, such as "File not found"
  std::string stop_message;  // the stop as the program shows it ("... in module BBSTSC2 at ...")
  std::string file;          // the file the run was working on when it stopped, as the run names it
};

// The run for the calls of `today`, on `console`. A run-time stop is reported
// there as the program reports it (with the key wait when someone sits at the
// keyboard). Returns the exit status: 0, or 255 after a stop. Without options
// the run is the board's own, byte for byte.
int run_generator(Console& console, const CalendarDate& today,
                  const GeneratorOptions& options = {});

// The same run with nothing shown and no key waited for: the outcome carries
// the stop instead.
GeneratorOutcome generate_quietly(const CalendarDate& today, const GeneratorOptions& options = {});

// The program: --help, --version and the listing options; every other
// argument is passed over. Lists the calls of the local date.
int run(int argc, char** argv);

}  // namespace tsc::generator
