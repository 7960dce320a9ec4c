#pragma once
// The activity logs the tool makes, as the board writes them (lines ended
// with CR LF): the bundled sample of a board's day, for the demo, and a large
// made-up log for measuring the generator.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tsc::sample_log {

// The bundled sample: a template of a board's day in which {DATE} stands for
// the run date and {YESTERDAY} for the day before.
// The template as it is kept in the repository (lines ended with LF).
std::string_view bundled_sample_template();

// The template with both dates put in and every line ended with CR LF, as
// the board writes its log.
std::string fill_sample_template(std::string_view tmpl, std::string_view date,
                                 std::string_view yesterday);

// The large log: years of calls, most of them of other days, with every kind
// of line the generator looks for and a separator line before every call.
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
