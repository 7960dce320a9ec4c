#pragma once
// The board's files as Linux paths: from the options, else from the answers
// in the program directory's POSTCALL.BAT, through the drive map.
//
// Only the exact shape tsc-cfg writes is taken from POSTCALL.BAT: a file that
// was edited by hand may no longer do what its answers say, so it is refused,
// naming the line.

#include <string>
#include <string_view>

#include "configure/installation_files.h"
#include "post/command_line.h"
#include "post/drive_map.h"
#include "shared/message_line.h"

namespace tsc::post {

struct BoardPaths {
  std::string activity_log;  // the board's ACTIVITY.1, spelt as it is on the host
  std::string screen;        // the display screen; an existing one's spelling kept
};

// The paths of a run in the program directory.
BoardPaths board_paths(const PostOptions& options, const std::string& program_dir,
                       const std::string& cwd);

// A directory or file given on the command line: a DOS path through the drive
// map, a Linux path as it is (relative ones from `cwd`). StepFailure when it
// has no Linux path.
std::string option_path(const std::string& option, const std::string& value, const DriveMap& drives,
                        const std::string& cwd);

// The POSTCALL.BAT of the program directory, spelt as it is on the host.
std::string postcall_path(const std::string& program_dir);

// The answers of POSTCALL.BAT in the program directory; a file of another
// shape is refused naming its wrong line.
configure::PostCallPaths read_answers(const std::string& program_dir);

struct AnswersRead {
  bool ok = false;
  configure::PostCallPaths answers;  // exactly as the sysop typed them
  int line = 0;                      // the line that is wrong (1-based) when not ok
  std::string problem;               // what is wrong with it
};

// The answers held by the bytes of a POSTCALL.BAT.
AnswersRead read_postcall_answers(std::string_view bytes);

}  // namespace tsc::post
