// bbstsc2 on its command line: --help and --version, the listing options,
// and the run in the current directory.
#include <optional>
#include <string>
#include <vector>

#include "generator/generator_options.h"
#include "generator/generator_run.h"
#include "shared/command_line.h"
#include "shared/file_descriptor.h"

namespace tsc::generator {
namespace {

// The option names stand here as plain text and again in kListingOptions, so a change to one list
// needs the same change in the other.
constexpr ProgramHelp kHelp{
    "bbstsc2",
    "usage: bbstsc2 [--last N] [--hide NAME]... [--log FILE]... [--json FILE]\n"
    "       bbstsc2 --help | --version\n"
    "\n"
    "Run in the program directory after every call, as POSTCALL.BAT does;\n"
    "any other arguments are ignored. File names match whatever their case.\n"
    "Without options the run is the board's own: every call of the day from\n"
    "ACTIVITY.1, in the order of the log.\n"
    "\n"
    "  --last N     list only the last N calls of the day\n"
    "  --hide NAME  leave out the calls of the caller NAME, whatever its case\n"
    "               (repeatable; for the sysop's own test calls)\n"
    "  --log FILE   read this node log instead of ACTIVITY.1 (repeatable: the\n"
    "               calls of all logs merged by start time, equal times in the\n"
    "               order the logs are given)\n"
    "  --json FILE  also write the listed calls as JSON Lines, one object a\n"
    "               call: time, user, place, speed, minutes, messages,\n"
    "               downloads, new_user, comment, paged, end, node\n"
    "\n"
    "Reads   BBSTSC.CFG   local mode, reserved number and message line (tsc-cfg)\n"
    "        ACTIVITY.1   the board's activity log, the calls of today's date\n"
    "Writes  CALLERS.BBS  the framed list of today's callers, rebuilt from the\n"
    "                     whole log on every run\n"
    "\n"
    "Exit status 0; 255 after a run-time stop, whose message names the failure;\n"
    "2 for an option without a good value (before any file is touched).\n"};

}  // namespace

int run(int argc, char** argv) {
  // Comes before any file is opened: a file opened while descriptor 0, 1 or 2 is closed would take
  // that number, and console text would land in it.
  open_closed_standard_streams();
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  // With argc 0 both ends of the range are argv, which gives an empty list instead of a range that
  // starts past its end.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ReadOptions read = read_generator_options(args);
  // Refused before run_generator opens anything, so a bad option leaves CALLERS.BBS as it was. The
  // arguments in read.others are not looked at, which is how unknown ones are passed over.
  if (!read.error.empty()) return refuse_command_line(kHelp, read.error);
  Console console = Console::for_standard_output();
  // The date is taken once, so a run that crosses midnight still lists the day it started on.
  return run_generator(console, local_system_date(), read.options);
}

}  // namespace tsc::generator
