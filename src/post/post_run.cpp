/*
 * Takes tsc-post from its command line to its exit status. `run` parses the options, builds the
 * drive map and settles the directories in a Run, then either writes the board batch or hands over
 * to `post_call`. That one goes from the mark to the lock, the log copies, the generator and last
 * the screen; a StepFailure thrown on the way skips the steps after it. The starting directory has
 * to be stored before `post_call` changes it, because option paths are still worked out from it
 * afterwards.
 */
#include "post/post_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "generator/node_number.h"
#include "post/board_batch_file.h"
#include "post/board_paths.h"
#include "post/call_marker.h"
#include "post/drive_map.h"
#include "post/file_replace.h"
#include "post/generator_step.h"
#include "post/post_options.h"
#include "post/run_lock.h"
#include "post/step_failure.h"
#include "shared/dos_name.h"
#include "shared/program_help.h"
#include "shared/standard_streams.h"

namespace tsc::post {
namespace {

constexpr ProgramHelp kHelp{
    "tsc-post",
    "usage: tsc-post [--drive X=DIR]... [--program-dir DIR] [--activity-dir DIR]\n"
    "                [--screen FILE] [--marker] [-v] [--last N] [--hide NAME]...\n"
    "                [--log FILE]... [--json FILE]\n"
    "       tsc-post [--drive X=DIR]... --write-board-batch FILE\n"
    "       tsc-post --help | --version\n"
    "\n"
    "Does the board's post-call steps on the Linux host: copies the board's\n"
    "ACTIVITY.1 into the program directory, runs the callers display generator\n"
    "there, and only after a complete run puts CALLERS.BBS in place of the\n"
    "display screen, in one rename. The paths are the answers in POSTCALL.BAT.\n"
    "\n"
    "  --program-dir DIR   the program directory (default: the current one)\n"
    "  --drive X=DIR       the board's drive X: is the Linux directory DIR\n"
    "  --activity-dir DIR  the board's directory that holds ACTIVITY.1\n"
    "  --screen FILE       the display screen to replace\n"
    "  --marker            run only when the board has left CALLDONE.FLG in the\n"
    "                      program directory, and take it away\n"
    "  --write-board-batch FILE\n"
    "                      write the board's batch that leaves CALLDONE.FLG, and\n"
    "                      do nothing else\n"
    "  -v, --verbose       say each step on standard output\n"
    "\n"
    "The generator's listing options, as bbstsc2 takes them:\n"
    "  --last N            list only the last N calls of the day\n"
    "  --hide NAME         leave out the calls of caller NAME (repeatable)\n"
    "  --log FILE          a node's activity log, copied in as ACTIVITY.n (n its\n"
    "                      node) in place of ACTIVITY.1; repeatable, the calls of\n"
    "                      all logs merged by start time\n"
    "  --json FILE         also write the listed calls as JSON Lines to FILE\n"
    "\n"
    "DIR and FILE are DOS paths (C:\\BBS, through --drive) or Linux paths.\n"
    "\n"
    "Reads   POSTCALL.BAT, BBSTSC.CFG (program directory), the board's ACTIVITY.1\n"
    "Writes  ACTIVITY.1 (or the ACTIVITY.n of --log), CALLERS.BBS, TSC-POST.LCK\n"
    "        (program directory), the screen, and the --json FILE\n"
    "\n"
    "Exit status 0 when the screen is in place or there was nothing to do; 1 when\n"
    "a step failed and the screen was left as it was; 2 for a wrong command line.\n"};

constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

// Filled in by `run`, and read-only for the steps after that. `options.drives` holds the --drive
// texts as typed; `drives` is the map that add_drive makes of them.
struct Run {
  PostOptions options;
  DriveMap drives;
  std::string cwd;
  std::string program_dir;
};

void say(const Run& run, const std::string& text) {
  if (!run.options.verbose) return;
  std::fputs(("tsc-post: " + text + "\n").c_str(), stdout);
  // Flushed line by line: into a pipe or a file, stdout is buffered and would otherwise come out
  // after later lines on standard error.
  std::fflush(stdout);
}

std::string in_program_dir(const Run& run, std::string_view name) {
  return resolve_dos_name(run.program_dir + "/" + std::string(name));
}

// getcwd reports a buffer that is too small with ERANGE, so the buffer doubles (4096, 8192 and so
// on) until the path fits; any other error is a failure of the step. The failure names "." because
// the real path is what could not be found.
std::string current_directory() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) fail_with_errno("find the program directory", ".", errno);
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// The node logs named with --log, each copied into the program directory as
// ACTIVITY.n, n its node, as the board's own log is: the generator reads them
// as they were when the run began, and the JSON lines keep their nodes.
std::vector<std::string> copy_node_logs(const Run& run, const std::vector<std::string>& logs) {
  constexpr const char* kStep = "copy the log";
  std::vector<std::string> copies;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const std::string source = resolve_dos_name(option_path("--log", logs[i], run.drives, run.cwd));
    const int node = generator::node_number(source, i + 1);
    const std::string name = "ACTIVITY." + std::to_string(node);
    // Tested before the copy, so a second log of node 3 stops the run instead of overwriting the
    // ACTIVITY.3 just made from the first. Logs earlier in the list have been copied by then.
    if (std::find(copies.begin(), copies.end(), name) != copies.end()) {
      throw StepFailure(
          kStep, source,
          "is a second log of node " + std::to_string(node) + "; name each node's log once");
    }
    const std::string copy = in_program_dir(run, name);
    copy_over(source, copy, kStep, Durability::rename_only);
    say(run, "copied " + source + " to " + copy);
    copies.push_back(name);
  }
  return copies;
}

// One run: the log copied in, the generator run, the screen replaced.
int post_call(const Run& run) {
  // Looked at before the lock, so that a run without a mark ends without waiting or touching
  // anything. The mark may still go to another run before this one holds the lock, which is why
  // take_marker is asked again below and its false also means nothing to do.
  if (run.options.marker && !marker_present(run.program_dir)) return 0;
  if (chdir(run.program_dir.c_str()) != 0) {
    fail_with_errno("enter the program directory", run.program_dir, errno);
  }
  // A named local, so it lives until the function returns or throws, past the installing of the
  // screen. A temporary would be gone at the end of this line.
  RunLock lock(in_program_dir(run, kLockFileName));
  // Taken before the log is read: a call that ends from now on leaves a new
  // mark, and so another run after this one.
  if (run.options.marker && !take_marker(run.program_dir)) return 0;
  say(run, "run in " + run.program_dir);
  const BoardPaths paths = board_paths(run.options, run.drives, run.program_dir, run.cwd);
  // A copy, since `run` is const and the log names and the JSON path are rewritten for the
  // generator.
  generator::GeneratorOptions listing = run.options.listing;
  if (listing.logs.empty()) {
    const std::string log = in_program_dir(run, "ACTIVITY.1");
    copy_over(paths.activity_log, log, "copy the log", Durability::rename_only);
    say(run, "copied " + paths.activity_log + " to " + log);
  } else {
    // From here the list holds names such as ACTIVITY.3 without a directory; they mean the copies
    // because the program directory is now the current one.
    listing.logs = copy_node_logs(run, listing.logs);
  }
  if (!listing.json_file.empty()) {
    // Worked out from the directory tsc-post was started in, not from the current one, which chdir
    // has changed.
    listing.json_file = option_path("--json", listing.json_file, run.drives, run.cwd);
  }
  run_generator_here(run.program_dir, listing);
  const std::string callers = in_program_dir(run, "CALLERS.BBS");
  say(run, "the generator wrote " + callers);
  // Reached only when the generator step has returned without throwing; until then the board keeps
  // its old screen. The log copies ask for rename_only, as each run makes them anew.
  copy_over(callers, paths.screen, "install the screen", Durability::synced_to_disk);
  say(run, "installed " + paths.screen);
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  open_closed_standard_streams();
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  // Skips the program name, but only if there is one: with argc 0, argv + 1 would lie past argv +
  // argc and the range would be invalid.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedOptions parsed = parse_post_options(args);
  Run run;
  run.options = parsed.options;
  if (run.options.help) return print_help(kHelp);
  if (run.options.version) return print_version(kHelp);
  for (const std::string& drive : run.options.drives) {
    // A parse error is kept, not replaced by a drive's problem, and the first bad drive ends the
    // loop, so one error is reported.
    if (!parsed.error.empty()) break;
    std::string problem = add_drive(run.drives, drive);
    if (!problem.empty()) parsed.error = "--drive " + drive + ": " + problem;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "tsc-post: %s\nTry 'tsc-post --help' for more.\n", parsed.error.c_str());
    return kBadCommandLine;
  }
  try {
    run.cwd = current_directory();
    run.program_dir =
        run.options.program_dir.empty()
            ? run.cwd
            : option_path("--program-dir", run.options.program_dir, run.drives, run.cwd);
    // Comes before `post_call`, so writing the batch needs no mark, takes no lock and leaves the
    // screen alone.
    if (!run.options.board_batch.empty()) {
      const std::string written =
          write_board_batch(run.options, run.drives, run.program_dir, run.cwd);
      say(run, "wrote the board batch " + written);
      return 0;
    }
    return post_call(run);
  } catch (const StepFailure& failure) {
    std::fputs(failure_line(failure).c_str(), stderr);
    return kFailed;
  } catch (const std::bad_alloc&) {
    // A fixed text, because building a failure line would need memory just when it has run out.
    std::fputs("tsc-post: run: memory: Out of memory\n", stderr);
    return kFailed;
  }
}

}  // namespace tsc::post
