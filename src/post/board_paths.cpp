#include "post/board_paths.h"

#include "post/postcall_reader.h"
#include "post/small_file.h"
#include "post/step_failure.h"
#include "shared/dos_name.h"

namespace tsc::post {
namespace {

constexpr const char* kStep = "find the paths";

// An answer of the batch file: a full DOS path through the drive map, or a
// Linux path typed as the answer by the sysop of a board that runs on Linux.
std::string answer_path(const std::string& what, const std::string& answer, const DriveMap& drives,
                        const std::string& batch) {
  const std::string named = what + " \"" + printable(answer) + "\" ";
  if (answer.empty()) throw StepFailure(kStep, batch, "the answer for " + what + " is empty");
  if (path_kind(answer) == PathKind::linux_path) return answer;
  MappedPath mapped = map_dos_path(drives, answer);
  if (!mapped.ok) throw StepFailure(kStep, batch, named + mapped.problem);
  return mapped.path;
}

std::string activity_log_in(const std::string& dir) {
  return resolve_dos_name((dir == "/" ? "" : dir) + "/ACTIVITY.1");
}

}  // namespace

std::string postcall_path(const std::string& program_dir) {
  return resolve_dos_name(program_dir + "/" + std::string(configure::kPostCallFileName));
}

std::string option_path(const std::string& option, const std::string& value, const DriveMap& drives,
                        const std::string& cwd) {
  switch (path_kind(value)) {
    case PathKind::linux_path:
      return value;
    case PathKind::dos_path: {
      MappedPath mapped = map_dos_path(drives, value);
      if (!mapped.ok) throw StepFailure(kStep, option + " " + printable(value), mapped.problem);
      return mapped.path;
    }
    case PathKind::other:
      break;
  }
  return cwd + "/" + value;
}

configure::PostCallPaths read_answers(const std::string& program_dir) {
  const std::string batch = postcall_path(program_dir);
  AnswersRead read = read_postcall_answers(read_batch_file(batch, kStep));
  if (!read.ok) {
    throw StepFailure(kStep, batch,
                      "line " + std::to_string(read.line) + " " + read.problem +
                          "; it is not the file tsc-cfg writes");
  }
  return read.answers;
}

BoardPaths board_paths(const PostOptions& options, const DriveMap& drives,
                       const std::string& program_dir, const std::string& cwd) {
  configure::PostCallPaths answers;
  if (options.activity_dir.empty() || options.screen.empty()) answers = read_answers(program_dir);
  const std::string batch = postcall_path(program_dir);

  BoardPaths paths;
  paths.activity_log = activity_log_in(
      options.activity_dir.empty()
          ? answer_path("the activity directory", answers.activity_dir, drives, batch)
          : option_path("--activity-dir", options.activity_dir, drives, cwd));
  paths.screen = resolve_dos_name(
      options.screen.empty() ? answer_path("the display file", answers.display_file, drives, batch)
                             : option_path("--screen", options.screen, drives, cwd));
  return paths;
}

}  // namespace tsc::post
