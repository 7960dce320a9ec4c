/*
 * Prepares the process, answers a help or version request, and otherwise runs the question
 * dialogue inside the run-time stop wrapper, whose result becomes the exit status.
 */
#include "configure/program.h"

#include <optional>

#include "configure/dialogue.h"
#include "configure/typed_answer.h"
#include "shared/command_line.h"
#include "shared/console.h"
#include "shared/file_descriptor.h"
#include "shared/root_run.h"
#include "shared/run_time_stop.h"

namespace tsc::configure {

namespace {

// The file names and exit statuses are spelled out in this text, so a change to kConfigFileName,
// kPostCallFileName or kStopExitCode must be repeated here by hand.
constexpr ProgramHelp kHelp{
    "tsc-cfg",
    "usage: tsc-cfg\n"
    "       tsc-cfg --help | --version\n"
    "\n"
    "Run once in the program directory when installing the callers display;\n"
    "any other arguments are ignored. It asks whether local logons are listed,\n"
    "for the message line heading the display, and for three paths.\n"
    "\n"
    "Reads   the answers, a line each, from standard input\n"
    "Writes  BBSTSC.CFG    the settings bbstsc2 reads (an old one is replaced)\n"
    "        POSTCALL.BAT  the batch file the board runs after every call\n"
    "\n"
    "Exit status 0; 255 after a run-time stop, such as the end of the input\n"
    "before the last answer.\n"};

}  // namespace

// The standard streams come first, since a file opened while descriptor 0, 1 or 2 is closed would
// take that number and mix with the console's traffic. Help and version return before
// act_as_owner, so they neither depend on its success nor read an answer. The lambda borrows
// console and input, which outlive the call.
int run(int argc, char** argv) {
  open_closed_standard_streams();
  take_file_size_limit_as_write_error();
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  if (!act_as_owner("tsc-cfg", {"BBSTSC.CFG", "POSTCALL.BAT"})) return kStopExitCode;
  Console console = Console::for_standard_output();
  AnswerInput input = AnswerInput::for_standard_input();
  return run_with_stop(console, "TSC-CFG", [&] { return run_dialogue(console, input); });
}

}  // namespace tsc::configure
