#pragma once
// What the sysop asked tsc-show for on its command line.

#include <string>
#include <vector>

namespace tsc::show {

struct ShowRequest {
  std::string file;       // the display file
  std::string html_path;  // empty: no web page
  std::string ansi_path;  // empty: no ANSI art file
  std::string date;       // MM/DD/YY; empty: today
  std::string refresh;    // seconds between the web page's reloads; empty: none
  int refresh_seconds = 0;
  bool help = false;
};

struct ParsedCommandLine {
  ShowRequest request;
  std::string error;  // empty when the command line is good
};

// Reads the arguments after the program name: --html OUT, --ansi OUT,
// --date MM/DD/YY and --refresh SECONDS (each also as --name=value), --help,
// "--" before a file name that starts with "-", and exactly one display file.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace tsc::show
