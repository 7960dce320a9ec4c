#pragma once
// What the sysop asked tsc-post for on its command line.

#include <string>
#include <vector>

#include "generator/generator_options.h"

namespace tsc::post {

struct PostOptions {
  std::string program_dir;          // empty: the current directory
  std::string activity_dir;         // empty: from POSTCALL.BAT
  std::string screen;               // empty: from POSTCALL.BAT
  std::vector<std::string> drives;  // each "C=/srv/dosbox/c"
  std::string board_batch;          // non-empty: write the board's batch file there, and only that
  generator::GeneratorOptions listing;  // --last, --hide, --log, --json, for the generator
  bool marker = false;                  // run only when the board has marked the end of a call
  bool verbose = false;                 // say each step on standard output
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  PostOptions options;
  std::string error;  // empty when the command line is good
};

// Reads the arguments after the program name; options with a value also take
// it as --name=value. The generator's listing options are read as bbstsc2
// reads them.
ParsedOptions parse_post_options(const std::vector<std::string>& args);

}  // namespace tsc::post
