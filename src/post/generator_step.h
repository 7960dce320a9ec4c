#pragma once
// The callers display generator, run in this process in the program
// directory, as bbstsc2 runs there: BBSTSC.CFG and ACTIVITY.1 in, CALLERS.BBS
// out. It shows nothing and never waits for a key.

#include <string>

namespace tsc::post {

// Runs the generator in the current directory, which is `program_dir`. A
// stop of the generator is thrown as StepFailure naming the file it was
// working on.
void run_generator_here(const std::string& program_dir);

}  // namespace tsc::post
