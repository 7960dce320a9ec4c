/*
 * Handles the mark that signals an ended call, and writes the DOS batch that leaves it. A run
 * takes the mark through FoundMark, whose done_ flag decides whether the destructor still has to
 * try. The batch text is built in one place, board_batch_lines, and is_board_batch recognises a
 * batch by comparing it with that same text. write_board_batch uses this to tell a file it may
 * replace from one of the sysop's own.
 */
#include "post/call_marker.h"

#include <vector>

#include "post/board_paths.h"
#include "post/host_files.h"
#include "post/steps.h"
#include "shared/dos_file.h"

namespace tsc::post {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::vector<std::string> board_batch_lines(std::string_view program_dir) {
  std::string mark(program_dir);
  // Both "C:\BBS" and "C:\" end up with one backslash before the name. An empty directory gives a
  // bare backslash and the name, the form is_board_batch builds its pattern from.
  if (mark.empty() || mark.back() != '\\') mark += "\\";
  mark += kMarkerName;
  return {
      "@echo off",
      "rem The call has ended: tsc-post on the host updates the callers list.",
      "echo call ended> " + mark,
  };
}

}  // namespace

bool marker_present(const std::string& dir) {
  return !entries_named(dir, kMarkerName, step::kFindMark).empty();
}

bool take_marker(const std::string& dir) {
  bool taken = false;
  for (const std::string& name : entries_named(dir, kMarkerName, step::kFindMark)) {
    if (remove_file(dir + "/" + name, step::kRemoveMark)) taken = true;
  }
  return taken;
}

FoundMark::~FoundMark() {
  if (done_) return;
  // A destructor is noexcept by default, so an exception leaving it would end the program.
  try {
    take_marker(dir_);
  } catch (...) {
    // A mark that cannot be removed stays. The watcher then starts the run
    // again and again until the service's start limit stops it.
  }
}

bool FoundMark::take() {
  const bool found = take_marker(dir_);
  // Set only once take_marker has returned. If it throws, done_ is still false, and
  // taken_after_failure or the destructor tries again.
  done_ = true;
  return found;
}

bool FoundMark::taken_after_failure() {
  if (done_) return true;
  // Set before the attempt, so that the destructor doesn't repeat a removal that has just failed.
  done_ = true;
  try {
    take_marker(dir_);
    return true;
  } catch (const StepFailure&) {
    return false;
  }
}

std::string board_batch_text(std::string_view program_dir) {
  std::string text;
  for (const std::string& line : board_batch_lines(program_dir)) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

bool is_board_batch(std::string_view bytes) {
  // Everything but the directory in the last line is fixed.
  const std::string empty = board_batch_text("");
  // The pattern is the batch for an empty directory, cut before its final backslash, mark name and
  // CR LF. For "C:\BBS" the bytes are 6 longer than the pattern, and those 6 between the fixed
  // front and the fixed end are the directory. They may hold no line end, or an extra command line
  // could pass as part of it. The size test comes first because the subtractions after it would
  // wrap around on shorter input.
  const std::string mark = std::string("\\") + std::string(kMarkerName) + std::string(kLineEnd);
  const std::size_t front = empty.size() - mark.size();
  return bytes.size() >= empty.size() && bytes.substr(0, front) == empty.substr(0, front) &&
         bytes.substr(bytes.size() - mark.size()) == mark &&
         bytes.substr(front, bytes.size() - empty.size()).find_first_of("\r\n") ==
             std::string_view::npos;
}

std::string write_board_batch(const PostOptions& options, const std::string& program_dir,
                              const std::string& cwd) {
  constexpr const char* kStep = step::kWriteBoardBatch;
  std::string program_dir_dos = options.program_dir;
  const std::string answers = postcall_path(program_dir);
  // A DOS --program-dir is enough by itself, and POSTCALL.BAT is then not read. Otherwise its
  // existence is tested first, so that a missing file gets the advice to run tsc-cfg.
  if (path_kind(program_dir_dos) != PathKind::dos_path) {
    if (!file_exists(answers)) {
      throw StepFailure(Failure::missing, kStep, answers,
                        "No such file or directory: run tsc-cfg in the program directory first; "
                        "the board's batch is written from its answers");
    }
    program_dir_dos = read_answers(program_dir).program_dir;
  }
  if (path_kind(program_dir_dos) != PathKind::dos_path) {
    throw StepFailure(Failure::board_batch_refused, kStep, answers,
                      "the program directory \"" + printable(program_dir_dos) +
                          "\" is no DOS path; a board that runs on Linux runs tsc-post itself "
                          "after each call");
  }
  const std::string target =
      dos_name(option_path("--write-board-batch", options.board_batch, options.drives, cwd), kStep);
  // Both paths have been through dos_name, so a target typed in another case is compared in the
  // spelling the host has.
  if (target == answers) {
    throw StepFailure(Failure::board_batch_refused, kStep, target,
                      "is the POSTCALL.BAT that holds the answers; the board's batch goes "
                      "where the board runs it");
  }
  if (file_exists(target)) {
    const std::string old = read_batch_file(target, kStep);
    // Two kinds of file may be replaced: an exact tsc-cfg batch and an earlier board batch.
    // Anything else stops here, before write_over touches the target.
    if (!read_postcall_answers(old).ok && !is_board_batch(old)) {
      throw StepFailure(Failure::board_batch_refused, kStep, target,
                        "holds a batch file of the sysop's own; move it away first, so that "
                        "nothing of it is lost");
    }
  }
  write_over(board_batch_text(program_dir_dos), target, kStep, Durability::synced_to_disk);
  return target;
}

}  // namespace tsc::post
