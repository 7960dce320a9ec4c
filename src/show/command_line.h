#pragma once
// What the sysop asked tsc-show for on its command line, and the date the
// board puts in place of "@DATE@" (MM/DD/YY), which --date gives.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "show/publication.h"

namespace tsc::show {

struct ShowRequest {
  std::string file;     // the display file
  OutputPaths outputs;  // the web page, the ANSI art...: empty for one not asked for
  std::string date;     // MM/DD/YY; empty: today
  std::string refresh;  // seconds between the web page's reloads; empty: none
  OutputSettings output_settings;
  bool to_standard_output = false;  // --stdout: shown as well as written to the files
  bool help = false;
};

struct ParsedCommandLine {
  ShowRequest request;
  std::string error;  // empty when the command line is good
};

// Reads the arguments after the program name: the option of each output
// format (--html OUT, --ansi OUT), --date MM/DD/YY and --refresh SECONDS (each
// also as --name=value), --stdout, --help, "--" before a file name that starts
// with "-", and exactly one display file.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

// Whether the show goes to standard output: always without an output file,
// and with one only when --stdout asks, as a converter writes only the file
// it is asked for.
bool shows_on_standard_output(const ShowRequest& request);

// The web page's --refresh SECONDS, given as `refresh` (empty: none), for the
// files `outputs`: what is wrong with them, or "" with the refresh of
// `settings` set (0 for none). For every program that writes the page.
std::string take_refresh(const std::string& refresh, const OutputPaths& outputs,
                         OutputSettings& settings);

// The date as MM/DD/YY.
std::string board_date(const std::tm& date);
// Today by the local clock, as MM/DD/YY.
std::string today_board_date();
// Whether the text is a date as MM/DD/YY: month 01 to 12, day 01 to 31.
bool is_board_date(std::string_view text);

}  // namespace tsc::show
