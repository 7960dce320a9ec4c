#pragma once
// The board's files as Linux paths: from the options, else from the answers
// in the program directory's POSTCALL.BAT, through the drive map.

#include <string>

#include "configure/postcall_batch.h"
#include "post/drive_map.h"
#include "post/post_options.h"

namespace tsc::post {

struct BoardPaths {
  std::string activity_log;  // the board's ACTIVITY.1, spelt as it is on the host
  std::string screen;        // the display screen; an existing one's spelling kept
};

// The POSTCALL.BAT of the program directory, spelt as it is on the host.
std::string postcall_path(const std::string& program_dir);

// A directory or file given on the command line: a DOS path through the drive
// map, a Linux path as it is (relative ones from `cwd`). StepFailure when it
// has no Linux path.
std::string option_path(const std::string& option, const std::string& value, const DriveMap& drives,
                        const std::string& cwd);

// The answers of POSTCALL.BAT in the program directory; a file of another
// shape is refused naming its wrong line.
configure::PostCallPaths read_answers(const std::string& program_dir);

// The paths of a run in the program directory.
BoardPaths board_paths(const PostOptions& options, const DriveMap& drives,
                       const std::string& program_dir, const std::string& cwd);

}  // namespace tsc::post
