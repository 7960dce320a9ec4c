/*
 * Turns the options and the answers stored in POSTCALL.BAT into the two Linux paths a run works
 * with, the activity log and the display screen. An option wins over its answer, and the batch is
 * read only when at least one of the two options is empty. Its bytes are checked by
 * read_postcall_answers, which reports a bad line as a value; read_answers turns that report into
 * a StepFailure. DOS paths then go through the drive map, and dos_name settles the spelling of the
 * final file name.
 */
#include "post/board_paths.h"

#include <vector>

#include "post/host_files.h"
#include "post/steps.h"
#include "shared/dos_file.h"

namespace tsc::post {
namespace {

constexpr const char* kStep = step::kFindPaths;

constexpr std::string_view kLineEnd = "\r\n";

// Lines 1, 4 and 5 each end with one of the sysop's answers; the batch
// tsc-cfg writes for empty answers gives the fixed text before it. Once the
// answers are read, every line is compared whole with the batch tsc-cfg
// would write for them.
constexpr int kProgramDirLine = 1;
constexpr int kDisplayFileLine = 4;
constexpr int kActivityDirLine = 5;

// The result's ok keeps its default of false, so a caller that tests ok first never takes
// half-read answers for good ones.
AnswersRead refused(int line, std::string problem) {
  AnswersRead read;
  read.line = line;
  read.problem = std::move(problem);
  return read;
}

std::string quoted(std::string_view text) {
  return "\"" + printable(text) + "\"";
}

// An answer of the batch file: a full DOS path through the drive map, or a
// Linux path typed as the answer by the sysop of a board that runs on Linux.
std::string answer_path(const std::string& what, const std::string& answer, const DriveMap& drives,
                        const std::string& batch) {
  // The text ends in a space because a mapping problem is a sentence part that follows it, such
  // as: the display file "BBS" is not a full DOS path such as C:\BBS.
  const std::string named = what + " \"" + printable(answer) + "\" ";
  if (answer.empty()) {
    throw StepFailure(Failure::no_linux_path, kStep, batch, "the answer for " + what + " is empty");
  }
  // A relative answer isn't joined to the current directory as an option is. It falls through to
  // map_dos_path, which refuses whatever is no full DOS path.
  if (path_kind(answer) == PathKind::linux_path) return answer;
  MappedPath mapped = map_dos_path(drives, answer);
  if (!mapped.ok) throw StepFailure(Failure::no_linux_path, kStep, batch, named + mapped.problem);
  return mapped.path;
}

// The root directory is replaced by an empty string, so "/" gives "/ACTIVITY.1" and not
// "//ACTIVITY.1".
std::string activity_log_in(const std::string& dir) {
  return dos_name((dir == "/" ? "" : dir) + "/ACTIVITY.1", kStep);
}

}  // namespace

std::string postcall_path(const std::string& program_dir) {
  return dos_name(program_dir + "/" + std::string(configure::kPostCallFileName), kStep);
}

std::string option_path(const std::string& option, const std::string& value, const DriveMap& drives,
                        const std::string& cwd) {
  switch (path_kind(value)) {
    case PathKind::linux_path:
      return value;
    case PathKind::dos_path: {
      MappedPath mapped = map_dos_path(drives, value);
      if (!mapped.ok) {
        throw StepFailure(Failure::no_linux_path, kStep, option + " " + printable(value),
                          mapped.problem);
      }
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
    throw StepFailure(Failure::not_as_written, kStep, batch,
                      "line " + std::to_string(read.line) + " " + read.problem +
                          "; it is not the file tsc-cfg writes");
  }
  return read.answers;
}

BoardPaths board_paths(const PostOptions& options, const std::string& program_dir,
                       const std::string& cwd) {
  const DriveMap& drives = options.drives;
  configure::PostCallPaths answers;
  // With both options given, POSTCALL.BAT may be absent or edited by hand without stopping the
  // run. If one is missing the whole file must pass the check, even though only one answer is
  // used.
  if (options.activity_dir.empty() || options.screen.empty()) answers = read_answers(program_dir);
  const std::string batch = postcall_path(program_dir);

  BoardPaths paths;
  paths.activity_log = activity_log_in(
      options.activity_dir.empty()
          ? answer_path("the activity directory", answers.activity_dir, drives, batch)
          : option_path("--activity-dir", options.activity_dir, drives, cwd));
  paths.screen = dos_name(options.screen.empty()
                              ? answer_path("the display file", answers.display_file, drives, batch)
                              : option_path("--screen", options.screen, drives, cwd),
                          kStep);
  return paths;
}

AnswersRead read_postcall_answers(std::string_view bytes) {
  const std::vector<std::string> shape = configure::postcall_lines({});
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find(kLineEnd);
    const int number = static_cast<int>(lines.size()) + 1;
    if (end == std::string_view::npos) {
      return refused(number, "does not end with CR LF");
    }
    // Tested before the line is stored, so lines can't outgrow shape. Together with the test for
    // too few lines after the loop, this makes the indexing by line number below valid.
    if (lines.size() == shape.size()) {
      return refused(
          number, "is one more than the " + std::to_string(shape.size()) + " lines tsc-cfg writes");
    }
    std::string_view line = bytes.substr(0, end);
    // The search above stops at the first CR LF pair, so what is caught here is a lone CR or a
    // lone LF inside the line.
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      return refused(number, "holds a line end of its own");
    }
    lines.push_back(line);
    bytes.remove_prefix(end + kLineEnd.size());
  }
  if (lines.size() < shape.size()) {
    return refused(static_cast<int>(lines.size()) + 1,
                   "is missing: tsc-cfg writes " + std::to_string(shape.size()) + " lines");
  }

  AnswersRead read;
  std::string* answer_of_line[] = {nullptr, &read.answers.program_dir,  nullptr,
                                   nullptr, &read.answers.display_file, &read.answers.activity_dir};
  for (int number : {kProgramDirLine, kDisplayFileLine, kActivityDirLine}) {
    const std::string& front = shape[number - 1];
    std::string_view line = lines[number - 1];
    if (line.substr(0, front.size()) != front) {
      return refused(number, "does not begin with " + quoted(front));
    }
    *answer_of_line[number] = std::string(line.substr(front.size()));
  }
  const std::vector<std::string> expected = configure::postcall_lines(read.answers);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (lines[i] != expected[i]) {
      return refused(static_cast<int>(i) + 1,
                     "is " + quoted(lines[i]) + " where tsc-cfg writes " + quoted(expected[i]));
    }
  }
  read.ok = true;
  return read;
}

}  // namespace tsc::post
