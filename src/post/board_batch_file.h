#pragma once
// --write-board-batch: the marker batch written where the board runs its
// post-call batch, without losing a batch file of the sysop's own.

#include <string>

#include "post/drive_map.h"
#include "post/post_options.h"

namespace tsc::post {

// Writes the board's batch to the file the options name, for the program
// directory as the board sees it (a DOS --program-dir, else the answer in
// POSTCALL.BAT). Returns the Linux path written; StepFailure otherwise.
std::string write_board_batch(const PostOptions& options, const DriveMap& drives,
                              const std::string& program_dir, const std::string& cwd);

}  // namespace tsc::post
