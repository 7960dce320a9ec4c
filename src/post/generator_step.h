#pragma once
// The callers display generator, run in this process in the program
// directory, as bbstsc2 runs there: BBSTSC.CFG and ACTIVITY.1 in, CALLERS.BBS
// out. Its progress screen goes nowhere and it never waits for a key.

#include <string>

namespace tsc::post {

// Runs the generator in the current directory, which is `program_dir`. A
// stop of the generator is thrown as StepFailure naming the file it concerns.
void run_generator_here(const std::string& program_dir);

}  // namespace tsc::post
