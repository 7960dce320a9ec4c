#pragma once
// The command line of tsc-sample-log:
//   tsc-sample-log sample FILE              the bundled sample log of today
//   tsc-sample-log large FILE MEGABYTES     a large made-up log for the benchmark
//   tsc-sample-log --help | --version
// --date MM/DD/YY sets the run date in place of today's and --percent N the
// share of the run date's calls in a large log. A wrong command line is
// refused (exit status 2) before any file is written.

namespace tsc::sample_log {

int run(int argc, char** argv);

}  // namespace tsc::sample_log
