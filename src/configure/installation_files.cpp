/*
 * Turns the sysop's answers into the text of two files, printed line by line to an OutputFile that
 * the caller opens and finishes.
 */
#include "configure/installation_files.h"

#include "shared/text_file.h"

namespace tsc::configure {

// The lines carry no labels, so their order alone tells the reader which value is which.
void write_config_file(OutputFile& out, std::string_view local_mode, std::string_view message) {
  print_text_line(out, local_mode);
  // Reserved: the generator reads a number here and ignores it.
  print_number_line(out, 0);
  print_text_line(out, message);
}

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
