/*
 * Writes the marker batch to the file an option names, and refuses with a StepFailure before
 * anything is written. The directory is settled first, then the target, then what the target
 * already holds; write_over comes last, so a returned path means that every check was passed.
 */
#include "post/board_batch_file.h"

#include <unistd.h>

#include "post/board_batch.h"
#include "post/board_paths.h"
#include "post/file_replace.h"
#include "post/postcall_reader.h"
#include "post/small_file.h"
#include "post/step_failure.h"
#include "shared/dos_name.h"

namespace tsc::post {

std::string write_board_batch(const PostOptions& options, const DriveMap& drives,
                              const std::string& program_dir, const std::string& cwd) {
  constexpr const char* kStep = "write the board batch";
  std::string program_dir_dos = options.program_dir;
  // An option that is no DOS path gives way to the answer in POSTCALL.BAT, which is parsed only in
  // that case.
  if (path_kind(program_dir_dos) != PathKind::dos_path) {
    program_dir_dos = read_answers(program_dir).program_dir;
  }
  const std::string answers = postcall_path(program_dir);
  if (path_kind(program_dir_dos) != PathKind::dos_path) {
    throw StepFailure(kStep, answers,
                      "the program directory \"" + printable(program_dir_dos) +
                          "\" is no DOS path; a board that runs on Linux runs tsc-post itself "
                          "after each call");
  }
  const std::string target =
      resolve_dos_name(option_path("--write-board-batch", options.board_batch, drives, cwd));
  if (target == answers) {
    throw StepFailure(kStep, target,
                      "is the POSTCALL.BAT that holds the answers; the board's batch goes "
                      "where the board runs it");
  }
  if (access(target.c_str(), F_OK) == 0) {
    const std::string old = read_batch_file(target, kStep);
    // Either test is enough: a batch in the shape tsc-cfg writes may be replaced, as may an
    // earlier board batch for another directory.
    if (!read_postcall_answers(old).ok && !is_board_batch(old)) {
      throw StepFailure(kStep, target,
                        "holds a batch file of the sysop's own; move it away first, so that "
                        "nothing of it is lost");
    }
  }
  write_over(board_batch_text(program_dir_dos), target, kStep, Durability::synced_to_disk);
  return target;
}

}  // namespace tsc::post
