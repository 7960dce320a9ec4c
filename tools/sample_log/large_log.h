#pragma once
// A large made-up activity log for measuring the generator: years of calls,
// most of them of other days, with every kind of line the generator looks
// for and a separator line before every call.

#include <cstdint>
#include <cstdio>
#include <string>

namespace tsc::sample_log {

struct LargeLogRequest {
  std::uint64_t bytes = 0;      // the log is at least this long (a whole call more at most)
  std::string run_date;         // MM/DD/YY of the calls to be listed
  unsigned percent_of_day = 5;  // how many calls in a hundred are of the run date
  std::uint64_t seed = 1996;    // the same seed gives the same log
};

struct LargeLogSummary {
  std::uint64_t bytes = 0;
  std::uint64_t calls = 0;
  std::uint64_t calls_of_day = 0;
};

// Writes the log to `out`; false when writing failed.
bool write_large_log(std::FILE* out, const LargeLogRequest& request, LargeLogSummary* summary);

}  // namespace tsc::sample_log
