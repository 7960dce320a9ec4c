#include "post/post_call.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "generator/day_listing.h"
#include "generator/program.h"
#include "post/board_paths.h"
#include "post/call_marker.h"
#include "post/host_files.h"
#include "post/steps.h"
#include "shared/dos_file.h"
#include "shared/message_line.h"

namespace tsc::post {
namespace {

std::string in_program_dir(const PostRun& run, std::string_view name) {
  return resolve_dos_name(run.program_dir + "/" + std::string(name));
}

// The node logs named with --log, each copied into the program directory as
// ACTIVITY.n, n its node, as the board's own log is: the generator reads them
// as they were when the run began, and the JSON lines keep their nodes.
std::vector<std::string> copy_node_logs(const PostRun& run, const std::vector<std::string>& logs) {
  std::vector<std::string> copies;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const std::string source =
        resolve_dos_name(option_path("--log", logs[i], run.options.drives, run.cwd));
    const int node = generator::node_number(source, i + 1);
    const std::string name = "ACTIVITY." + std::to_string(node);
    if (std::find(copies.begin(), copies.end(), name) != copies.end()) {
      throw StepFailure(
          step::kCopyLog, source,
          "is a second log of node " + std::to_string(node) + "; name each node's log once");
    }
    const std::string copy = in_program_dir(run, name);
    copy_log(source, copy, step::kCopyLog);
    say(run, "copied " + source + " to " + copy);
    copies.push_back(name);
  }
  return copies;
}

// The board's log, or the --log files, copied in; the generator's options for
// the copies.
generator::GeneratorOptions copy_logs(const PostRun& run, const BoardPaths& paths) {
  generator::GeneratorOptions listing = run.options.listing;
  if (listing.logs.empty()) {
    const std::string log = in_program_dir(run, "ACTIVITY.1");
    copy_log(paths.activity_log, log, step::kCopyLog);
    say(run, "copied " + paths.activity_log + " to " + log);
  } else {
    listing.logs = copy_node_logs(run, listing.logs);
  }
  if (!listing.json_file.empty()) {
    listing.json_file = option_path("--json", listing.json_file, run.options.drives, run.cwd);
  }
  return listing;
}

// The generator, run in this process in the program directory (the current
// one), as bbstsc2 runs there: BBSTSC.CFG and ACTIVITY.1 in, CALLERS.BBS out.
// It shows nothing and never waits for a key.
void run_generator(const PostRun& run, const generator::GeneratorOptions& listing) {
  const generator::GeneratorOutcome outcome =
      generator::generate_quietly(generator::local_system_date(), listing);
  if (outcome.exit_status == 0) {
    say(run, "the generator wrote " + in_program_dir(run, "CALLERS.BBS"));
    return;
  }
  // The stop names the file as the run opens it; the journal wants the file
  // as it is on the host (a --json file is named by its full path already).
  std::string path = run.program_dir;
  if (!outcome.file.empty()) {
    path = resolve_dos_name(outcome.file[0] == '/' ? outcome.file
                                                   : run.program_dir + "/" + outcome.file);
  }
  throw StepFailure(step::kRunGenerator, path, outcome.stop_text);
}

void install_screen(const PostRun& run, const BoardPaths& paths) {
  copy_over(in_program_dir(run, "CALLERS.BBS"), paths.screen, step::kInstallScreen,
            Durability::synced_to_disk);
  say(run, "installed " + paths.screen);
}

}  // namespace

void say(const PostRun& run, const std::string& text) {
  if (!run.options.verbose) return;
  // The paths in it as the failure line gives them: one line of plain text.
  std::fputs(("tsc-post: " + printable(text) + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int post_call(const PostRun& run) {
  if (run.options.marker && !marker_present(run.program_dir)) return 0;
  std::optional<FoundMark> mark;
  if (run.options.marker) mark.emplace(run.program_dir);
  enter_directory(run.program_dir, step::kEnterProgramDir);
  RunLock lock(in_program_dir(run, kLockFileName), step::kLock);
  // Taken before the log is read: a call that ends from now on leaves a new
  // mark, and so another run after this one.
  if (mark && !mark->take()) return 0;
  say(run, "run in " + run.program_dir);
  const BoardPaths paths = board_paths(run.options, run.program_dir, run.cwd);
  const generator::GeneratorOptions listing = copy_logs(run, paths);
  run_generator(run, listing);
  install_screen(run, paths);
  return 0;
}

}  // namespace tsc::post
