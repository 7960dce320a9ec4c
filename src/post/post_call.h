#pragma once
// One run of the board's post-call steps on the host, in the order they are
// taken: the call mark taken away, the log copied into the program directory,
// the callers display generator run there in this process, and the screen
// replaced. Each step fails as a StepFailure that names it.

#include <string>

#include "post/command_line.h"

namespace tsc::post {

struct PostRun {
  PostOptions options;
  std::string cwd;          // where tsc-post was started
  std::string program_dir;  // a full Linux path
};

// Says what was done on standard output, when asked for with -v.
void say(const PostRun& run, const std::string& text);

// The run. Returns 0 when the screen is in place or there was nothing to do.
int post_call(const PostRun& run);

}  // namespace tsc::post
