/*
 * Turns a command line into one activity log on disk, either the filled-in sample or a generated
 * large log. Control runs one way: help and version are answered first, then today's date is set
 * as a default, the arguments are checked into a Request, and one of two writers carries it out.
 * Parsing opens no file, so a refused command line leaves an existing log as it was. Errors in the
 * arguments travel as text, with the empty string meaning success; the writers return the exit
 * status themselves.
 */
#include "sample_log/program.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/program.h"
#include "sample_log/activity_logs.h"
#include "shared/command_line.h"

namespace tsc::sample_log {
namespace {

using generator::CalendarDate;

constexpr ProgramHelp kHelp{
    "tsc-sample-log",
    "usage: tsc-sample-log [--date MM/DD/YY] sample FILE\n"
    "       tsc-sample-log [--date MM/DD/YY] [--percent N] large FILE MEGABYTES\n"
    "       tsc-sample-log --help | --version\n"
    "\n"
    "Writes an activity log as the board writes ACTIVITY.1, to try the programs\n"
    "without a board.\n"
    "\n"
    "  sample FILE      the bundled sample: a day of calls of every kind, dated\n"
    "                   the run date, and two calls of the day before\n"
    "  large FILE MEGABYTES  a made-up log of at least MEGABYTES MiB, the same\n"
    "                   bytes for the same command line, for timing bbstsc2\n"
    "  --date MM/DD/YY  the run date (default: today)\n"
    "  --percent N      how many calls in a hundred of a large log are of the\n"
    "                   run date, 0 to 100 (default: 5)\n"
    "\n"
    "Reads   nothing: the calls are made up or built in\n"
    "Writes  FILE, replaced if it exists; for a large log also one line on\n"
    "        standard output: its bytes, its calls, and those of the run date\n"
    "\n"
    "Exit status 0; 1 when FILE cannot be written; 2 for a wrong command line.\n"};

constexpr OptionName kOptions[] = {{"--date"}, {"--percent"}};

// The help text states this number too, so the two must change together.
constexpr unsigned kDefaultPercent = 5;

// The date has no default here: run() sets it before parsing. The percentage and megabytes count
// only when large is true; for a sample, megabytes stays 0.
struct Request {
  CalendarDate date;
  unsigned percent = kDefaultPercent;
  bool large = false;
  std::string path;
  std::uint64_t megabytes = 0;
};

// The trailing %c catches leftovers: a count of 3 means the text ended right after the year.
// 07/04/1996 gives year 19, then '9' as the tail, so the count is 4 and it is refused. Years below
// 80 fall in the 2000s: 79 becomes 2079, 80 becomes 1980. On failure *date is left alone.
bool parse_date(std::string_view text, CalendarDate* date) {
  unsigned month = 0, day = 0, year = 0;
  char tail = 0;
  std::string s(text);
  if (std::sscanf(s.c_str(), "%2u/%2u/%2u%c", &month, &day, &year, &tail) != 3) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  *date = {static_cast<int>(day), static_cast<int>(month),
           static_cast<int>(year < 80 ? 2000 + year : 1900 + year)};
  return true;
}

// Accepts digits alone: from_chars takes no leading space or sign for an unsigned type, the end
// check refuses "12x", and a value beyond 64 bits comes back as an error.
std::optional<std::uint64_t> whole_number(const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  std::from_chars_result r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

// What the command line asks for; the reason it asks for nothing, or "".
std::string read_request(const std::vector<std::string>& args, Request* request) {
  const CommandLine line =
      read_command_line(args, kOptions, {.refuse_unknown = true, .double_dash_ends_options = true});
  if (!line.error.empty()) return line.error;
  // Kept apart from the value, since a given 5 looks just like the default. Options are read
  // before the mode is known, so the sample branch needs this to refuse --percent.
  bool percent_given = false;
  for (const GivenOption& given : line.given) {
    if (given.name == "--date") {
      if (!parse_date(given.value, &request->date)) {
        return "--date wants MM/DD/YY, not '" + given.value + "'";
      }
      continue;
    }
    // Whatever is not --date is taken for --percent, which holds while kOptions has just these
    // two; a third option needs its own branch above.
    std::optional<std::uint64_t> percent = whole_number(given.value);
    if (!percent || *percent > 100) {
      return "--percent wants a whole number from 0 to 100, not '" + given.value + "'";
    }
    request->percent = static_cast<unsigned>(*percent);
    percent_given = true;
  }
  const std::vector<std::string>& words = line.others;
  if (words.empty()) return "no mode given: sample FILE or large FILE MEGABYTES";
  if (words[0] == "sample") {
    if (words.size() != 2) return "sample wants one FILE";
    if (percent_given) return "--percent is for a large log";
    request->path = words[1];
    return "";
  }
  if (words[0] != "large") return "unknown mode '" + words[0] + "': sample or large";
  if (words.size() != 3) return "large wants FILE and MEGABYTES";
  std::optional<std::uint64_t> megabytes = whole_number(words[2]);
  // Above this the size in bytes would not fit 64 bits.
  constexpr std::uint64_t kMostMegabytes = UINT64_MAX >> 20;
  // The upper bound is 2^44 - 1, so the later shift by 20 cannot lose bits.
  if (!megabytes || *megabytes == 0 || *megabytes > kMostMegabytes) {
    return "MEGABYTES wants a whole number above 0, not '" + words[2] + "'";
  }
  request->large = true;
  request->path = words[1];
  request->megabytes = *megabytes;
  return "";
}

bool write_whole(const std::string& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // also reports buffered bytes that could not be flushed.
  return std::fclose(out) == 0 && ok;
}

int write_sample(const Request& request) {
  std::string log =
      fill_sample_template(bundled_sample_template(), generator::run_date_text(request.date),
                           generator::run_date_text(generator::day_before(request.date)));
  if (!write_whole(request.path, log)) {
    std::perror(request.path.c_str());
    return 1;
  }
  return 0;
}

int write_large(const Request& request) {
  std::FILE* out = std::fopen(request.path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(request.path.c_str());
    return 1;
  }
  // The seed keeps its fixed default, on which the promise of the same bytes for the same command
  // line rests.
  LargeLogRequest large;
  // MiB to bytes: 3 becomes 3145728.
  large.bytes = request.megabytes << 20;
  large.run_date = generator::run_date_text(request.date);
  large.percent_of_day = request.percent;
  LargeLogSummary summary;
  bool ok = write_large_log(out, large, &summary);
  if (std::fclose(out) != 0 || !ok) {
    std::perror(request.path.c_str());
    return 1;
  }
  std::printf("%llu bytes, %llu calls, %llu of %s\n",
              static_cast<unsigned long long>(summary.bytes),
              static_cast<unsigned long long>(summary.calls),
              static_cast<unsigned long long>(summary.calls_of_day), large.run_date.c_str());
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  Request request;
  // Must come before parsing, so that --date can replace it.
  request.date = generator::local_system_date();
  // Skips the program's name; with argc 0 the range is empty instead of starting past its end.
  const std::string error =
      read_request(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), &request);
  if (!error.empty()) return refuse_command_line(kHelp, error);
  return request.large ? write_large(request) : write_sample(request);
}

}  // namespace tsc::sample_log
