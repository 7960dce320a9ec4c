#pragma once
// One run of the board's post-call steps on the host, in the order they are
// taken: the call mark taken away, the log copied into the program directory,
// the callers display generator run there in this process, the screen
// replaced, and then the web page and the ANSI art of the new list written
// when asked for. Each step fails as a StepFailure that names it.
//
// The pieces a check of the setup asks about too (tsc-post --check) are
// here, so that the check and the run find the same files.

#include <string>
#include <string_view>
#include <vector>

#include "generator/program.h"
#include "post/board_paths.h"
#include "post/command_line.h"
#include "post/steps.h"
#include "show/publication.h"

namespace tsc::post {

struct PostRun {
  PostOptions options;
  std::string cwd;          // where tsc-post was started
  std::string program_dir;  // a full Linux path
};

// Says what was done on standard output, when asked for with -v.
void say(const PostRun& run, const std::string& text);
// The same for a run that ends without a list made ("nothing to do"): also
// under systemd, where it is the run's one line in the journal.
void say_outcome(const PostRun& run, const std::string& text);

// What a run and a check both do before any file is opened: note where
// tsc-post was started, find the program directory, guard the board's tree
// against links and, started as root, become the program directory's owner.
// Returns that owner's name, or "" when the user stayed the same.
std::string prepare_run(PostRun& run);

// A run's exit statuses besides 0.
inline constexpr int kRunFailed = 1;  // a step failed, or a file of the list was not written
inline constexpr int kMarkLeft = 3;   // a --marker run failed and could not take the mark either

// The run. With --marker it goes on only when the board has left its mark,
// or when the list the last run made is of an earlier day. Returns 0 when the
// screen is in place (and the files of the list, when asked for) or there
// was nothing to do; kRunFailed when a step failed, or when the screen is in
// place but a file of the list could not be written; kMarkLeft when a
// --marker run failed and the mark is still there, so a watcher would start
// the same run again at once. Each failure is a line on standard error.
int post_call(const PostRun& run);

// StepFailure when the program directory, the current one, holds neither
// BBSTSC.CFG nor POSTCALL.BAT: a run started in some other directory. Its
// error is EACCES when the run's user may not make files there either.
void require_program_dir(const PostRun& run);

// The date (MM/DD/YY) of the list the last run made, CALLERS.BBS in the
// program directory; "" when there is none.
std::string date_of_last_list(const PostRun& run);

// The Linux path of `name` in the program directory, spelt as it is there.
// A directory that cannot be read is the failure of `step`.
std::string in_program_dir(const PostRun& run, std::string_view name, const std::string& step);

// A log the generator reads, and the name of its copy in the program
// directory: the board's ACTIVITY.1, or each --log file as ACTIVITY.n, n its
// node, so that the JSON lines keep their nodes.
struct LogCopy {
  std::string source;  // a full Linux path
  std::string copy;    // "ACTIVITY.1", "ACTIVITY.3"
};

// The logs of the run; StepFailure for a node named twice.
std::vector<LogCopy> log_copies(const PostRun& run, const BoardPaths& paths);

// The generator's stop as the run reports it: the file as it is on the host.
StepFailure generator_failure(const PostRun& run, const generator::GeneratorOutcome& outcome);

// The --json file as a Linux path, or "" for none.
std::string json_path(const PostRun& run);
// The --status file the same way.
std::string status_path(const PostRun& run);

// A file made of the list after the screen is in place: one of the output
// formats, where the options put it.
struct PublishedFile {
  const show::OutputFormat* format;
  std::string step;  // "write the web page"
  std::string path;  // a Linux path
};

// The file of the format at `index` of show::kOutputFormats, which the
// options ask for; StepFailure for a path that has no Linux path.
PublishedFile published_file(const PostRun& run, std::size_t index);

// Its bytes for the list `shown`, as tsc-show writes them.
std::string published_bytes(const PostRun& run, const PublishedFile& file,
                            const show::Publication& shown);

}  // namespace tsc::post
