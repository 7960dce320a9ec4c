/*
 * Builds the batch file's lines from three paths and prints them in order to the caller's
 * OutputFile.
 */
#include "configure/postcall_batch.h"

#include "shared/print_line.h"

namespace tsc::configure {

// The backslash before the log's name is added here: I:\WC4X gives I:\WC4X\activity.1.
std::vector<std::string> postcall_lines(const PostCallPaths& paths) {
  return {
      "CD " + paths.program_dir,
      "copy " + paths.activity_dir + "\\activity.1 " + paths.program_dir,
      "BBSTSC2.EXE",
      "copy CALLERS.BBS " + paths.display_file,
      "CD " + paths.activity_dir,
      " ",
  };
}

void write_postcall_batch(OutputFile& out, const PostCallPaths& paths) {
  for (const std::string& line : postcall_lines(paths)) print_text_line(out, line);
}

}  // namespace tsc::configure
