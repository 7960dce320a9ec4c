#pragma once
// The callers display generator, run in this process in the program
// directory, as bbstsc2 runs there: BBSTSC.CFG and ACTIVITY.1 in, CALLERS.BBS
// out. It shows nothing and never waits for a key.

#include <string>

#include "generator/generator_options.h"

namespace tsc::post {

// Runs the generator in the current directory, which is `program_dir`, with
// the listing options given (none: the board's own list). A stop of the
// generator is thrown as StepFailure naming the file it was working on.
void run_generator_here(const std::string& program_dir,
                        const generator::GeneratorOptions& listing = {});

}  // namespace tsc::post
