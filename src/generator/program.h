#pragma once
// bbstsc2, the callers display generator: one run in the current directory
// reads BBSTSC.CFG and the whole of ACTIVITY.1 (or the node logs named),
// writes CALLERS.BBS anew, and shows its progress on the console. The
// options, the run and the run date, for the program and for tsc-post, which
// runs the generator inside itself.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "generator/run_date.h"
#include "shared/command_line.h"
#include "shared/console.h"
#include "shared/dos_file.h"
#include "shared/file_descriptor.h"

namespace tsc::generator {

// The options of a run: which day to list and from which node logs, which
// callers to leave out, repeat calls folded, how many of the last calls to
// list, how speeds and nodes show, a JSON Lines file and a status file beside
// the display file. Arguments that are no option of the generator are passed
// over, as the program has always passed over its arguments.
struct GeneratorOptions {
  std::vector<std::string> logs;    // node logs in the order given; none: ACTIVITY.1
  std::optional<CalendarDate> day;  // --day MM/DD/YY; none: the run's date
  bool yesterday = false;           // --day yesterday: the day before the run's date
  std::optional<std::size_t> last;  // --last N
  std::vector<std::string> hidden;  // --hide PATTERN, as given
  std::optional<int> collapse;      // --collapse MINUTES
  std::string json_file;            // --json FILE; empty: none
  std::string status_file;          // --status FILE; empty: none
  bool all_speeds = false;          // --all-speeds
  std::string speed_label;          // --speed-label TEXT; empty: none
  bool node_mark = false;           // --node-mark
  // No option: for a program that is still copying a log in as the run
  // reads it (tsc-post). By the log's place (ACTIVITY.1 alone: 0); the run
  // reads such a log as its copy gives it and puts nothing in place before
  // the copy is over.
  std::vector<FileBeingCopied*> logs_being_copied;
  // No option: where the JSON lines go in place of json_file, for a program
  // that writes the file itself once the run is complete (tsc-post, after
  // the screen). Null: json_file, when one is named.
  std::string* json_lines = nullptr;
  // No option: where the status object goes in place of status_file, the
  // same way.
  std::string* status_text = nullptr;

  // The day the run lists when its own date is `today`.
  CalendarDate listed_day(const CalendarDate& today) const {
    if (yesterday) return day_before(today);
    return day ? *day : today;
  }
};

// The listing options; --hide and --log repeatable.
inline constexpr OptionName kListingOptions[] = {{"--day"},         {"--last"},
                                                 {"--hide"},        {"--collapse"},
                                                 {"--log"},         {"--json"},
                                                 {"--status"},      {"--all-speeds", false},
                                                 {"--speed-label"}, {"--node-mark", false}};

// The longest --speed-label: the board's five columns of a speed.
inline constexpr std::size_t kLongestSpeedLabel = 5;
// The most --collapse minutes: a day.
inline constexpr int kLongestCollapse = 24 * 60;

// Takes one of the listing options into `options`; the message for a wrong
// command line when its value is no good, else empty. For a program that reads
// the listing options among its own.
std::string take_listing_option(GeneratorOptions& options, const GivenOption& given);

struct ReadOptions {
  GeneratorOptions options;
  std::vector<std::string> others;  // the arguments that are no generator option, in order
  std::string error;                // empty when the options are good
};

// Reads the listing options out of the arguments after the program name.
ReadOptions read_generator_options(const std::vector<std::string>& args);

// The run for the calls of `today`, on `console`. A run-time stop is reported
// there as the program reports it (with the key wait when someone sits at the
// keyboard). Returns the exit status: 0, or 255 after a stop. Without options
// the run is the board's own, byte for byte.
int run_generator(Console& console, const CalendarDate& today,
                  const GeneratorOptions& options = {});

// What a run came to, for a program that runs the generator inside itself.
struct GeneratorOutcome {
  int exit_status = 0;       // 0 after a complete run, 255 after a run-time stop
  std::string stop_text;     // the stop's failure text, such as "File not found"
  std::string stop_message;  // the stop as the program shows it ("... in module BBSTSC2 at ...")
  std::string file;          // the file the stop is about, as the run names it; empty for none
  int error = 0;             // the errno of the failed call; 0 for a stop of the run's own
};

// The same run with nothing shown and no key waited for: the outcome carries
// the stop instead.
GeneratorOutcome generate_quietly(const CalendarDate& today, const GeneratorOptions& options = {});

// The same, with the display file written to `display` (open for writing:
// tsc-post's check gives a file in memory) in place of CALLERS.BBS, so that
// nothing on the disk changes. The options' JSON file is written all the
// same: leave it out to have none.
GeneratorOutcome generate_quietly_into(FileDescriptor display, const CalendarDate& today,
                                       const GeneratorOptions& options);

// The program: --help, --version and the listing options; every other
// argument is passed over. Lists the calls of the local date.
int run(int argc, char** argv);

}  // namespace tsc::generator
