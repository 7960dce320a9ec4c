/*
 * Turns a command line into one of the program's jobs and the job's result into an exit status.
 * Help and wrong options are answered first. The parsed options then go into a PostRun, which is
 * handed to the setup check, the writing of the board batch or the post-call run. The check
 * prepares the PostRun by itself, while the other two need prepare_run before them. A StepFailure
 * that gets this far ends as text on standard error and status 1.
 */
#include "post/program.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "post/board_paths.h"
#include "post/call_marker.h"
#include "post/command_line.h"
#include "post/host_files.h"
#include "post/post_call.h"
#include "post/setup_check.h"
#include "post/steps.h"
#include "shared/command_line.h"
#include "shared/file_descriptor.h"
#include "shared/guarded_path.h"

namespace tsc::post {
namespace {

// The exit statuses promised at the end of this text come from run, post_call and check_setup, so
// a change to what one of them returns has to be made here too.
constexpr ProgramHelp kHelp{
    "tsc-post",
    "usage: tsc-post [--drive X=DIR]... [--program-dir DIR] [--activity-dir DIR]\n"
    "                [--screen FILE] [--marker] [--check [--unit NAME]] [-v]\n"
    "                [--html FILE [--refresh SECONDS]] [--ansi FILE]\n"
    "                [--day DATE] [--last N] [--hide PATTERN]... [--collapse MINUTES]\n"
    "                [--log FILE]... [--json FILE] [--status FILE] [--all-speeds]\n"
    "                [--speed-label TEXT] [--node-mark]\n"
    "       tsc-post [--drive X=DIR]... --write-board-batch FILE\n"
    "       tsc-post --help | --version\n"
    "\n"
    "Does the board's post-call steps on the Linux host: copies the board's\n"
    "ACTIVITY.1 into the program directory, runs the callers display generator\n"
    "there, and only after a complete run puts CALLERS.BBS in place of the\n"
    "display screen, in one rename. The paths are the answers in POSTCALL.BAT.\n"
    "No symbolic link is followed below the drives and the program directory;\n"
    "started as root, it runs as the owner of the board's directories.\n"
    "\n"
    "  --program-dir DIR   the program directory (default: the current one)\n"
    "  --drive X=DIR       the board's drive X: is the Linux directory DIR\n"
    "  --activity-dir DIR  the board's directory that holds ACTIVITY.1\n"
    "  --screen FILE       the display screen to replace\n"
    "  --marker            run only when the board has left CALLDONE.FLG in the\n"
    "                      program directory, and take it away, or when the last\n"
    "                      list is of an earlier day\n"
    "  --check             say, one line a check, whether a run with the same\n"
    "                      options would succeed, and change nothing\n"
    "  --unit NAME         with --check: the board's installed units NAME\n"
    "                      (.service, .path, .timer) too, as systemd has them\n"
    "  --write-board-batch FILE\n"
    "                      write the board's batch that leaves CALLDONE.FLG, and\n"
    "                      do nothing else\n"
    "  -v, --verbose       say each step on standard output\n"
    "  --html FILE         once the screen is in place, write its list as a web\n"
    "                      page, as tsc-show --html does\n"
    "  --refresh SECONDS   the web page asks the browser to load it again every\n"
    "                      SECONDS (1 to 86400)\n"
    "  --ansi FILE         once the screen is in place, write its list as ANSI\n"
    "                      art, as tsc-show --ansi does\n"
    "\n"
    "The generator's listing options, as bbstsc2 takes them:\n"
    "  --day DATE          list the calls of DATE (MM/DD/YY, or yesterday)\n"
    "  --last N            list only the last N calls of the day\n"
    "  --hide PATTERN      leave out the calls of callers whose name matches\n"
    "                      PATTERN, a name or a shell pattern (repeatable)\n"
    "  --collapse MINUTES  fold a caller's repeat calls within MINUTES into one row\n"
    "  --log FILE          a node's activity log, copied in as ACTIVITY.n (n its\n"
    "                      node) in place of ACTIVITY.1; repeatable, the calls of\n"
    "                      all logs merged by start time\n"
    "  --json FILE         also write the listed calls as JSON Lines to FILE\n"
    "  --status FILE       also write the run's status as one JSON object to FILE\n"
    "  --all-speeds        show every logged speed (19200, 115200) in the speed\n"
    "                      column\n"
    "  --speed-label TEXT  show TEXT for every speed other than the board's own\n"
    "  --node-mark         show each row's node, with several node logs\n"
    "\n"
    "DIR and FILE are DOS paths (C:\\BBS, through --drive) or Linux paths.\n"
    "\n"
    "Reads   POSTCALL.BAT, BBSTSC.CFG (program directory), the board's ACTIVITY.1\n"
    "Writes  ACTIVITY.1 (or the ACTIVITY.n of --log), CALLERS.BBS, TSC-POST.LCK\n"
    "        (program directory), the screen, and the --json, --status, --html\n"
    "        and --ansi FILEs; with --check nothing\n"
    "\n"
    "Exit status 0 when the screen is in place or there was nothing to do; 1 when\n"
    "a step failed and the screen was left as it was, or when the screen is in\n"
    "place but the JSON file, the web page or the art could not be written; 2\n"
    "for a wrong command line; 3 when a --marker run failed and could not take\n"
    "the mark away either. With --check: 0 when a run would succeed and the\n"
    "board would see its screen, 1 otherwise.\n"};

}  // namespace

int run(int argc, char** argv) {
  // Has to come before any file is opened: the system hands out the lowest free descriptor, so
  // with standard error closed a file opened later could become descriptor 2 and receive the
  // failure lines.
  open_closed_standard_streams();
  // A write past the file size limit raises SIGXFSZ, which by default ends the process on the
  // spot; as a write error it can be reported as a failed step instead.
  take_file_size_limit_as_write_error();
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  // Leaves out the program's own name. An argc of 0 gives an empty list, as argv + 0 is then both
  // its start and its end.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedOptions parsed = parse_post_options(args);
  if (std::optional<int> status = answer_command_line(kHelp, parsed.options.asked, parsed.error)) {
    return *status;
  }
  PostRun run;
  run.options = parsed.options;
  try {
    // Stands before prepare_run because the check calls that itself, so that a failure there
    // becomes one of its lines and not the end of the program.
    if (run.options.check) return check_setup(run);
    prepare_run(run);
    // Needs the program directory and the starting directory, which prepare_run has filled in by
    // now. It returns without going on to post_call, so no list is made.
    if (!run.options.board_batch.empty()) {
      const std::string written = write_board_batch(run.options, run.program_dir, run.cwd);
      say(run, "wrote the board batch " + written);
      return 0;
    }
    return post_call(run);
  } catch (const StepFailure& failure) {
    std::fputs(failure_line(failure).c_str(), stderr);
    return kRunFailed;
  } catch (const std::bad_alloc&) {
    // Written from a fixed text, with no string put together, since memory has just run out.
    std::fputs("tsc-post: run: memory: Out of memory\n", stderr);
    return kRunFailed;
  }
}

}  // namespace tsc::post
