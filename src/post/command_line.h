#pragma once
// What the sysop asked tsc-post for on its command line: the board's paths and
// drives, what to do, and the generator's listing options, read as bbstsc2
// reads them.

#include <string>
#include <vector>

#include "generator/program.h"
#include "post/drive_map.h"
#include "shared/command_line.h"
#include "show/publication.h"

namespace tsc::post {

struct PostOptions {
  std::string program_dir;   // empty: the current directory
  std::string activity_dir;  // empty: from POSTCALL.BAT
  std::string screen;        // empty: from POSTCALL.BAT
  DriveMap drives;           // --drive X=DIR, each
  std::string board_batch;   // non-empty: write the board's batch file there, and only that
  generator::GeneratorOptions listing;   // bbstsc2's listing options, for the generator
  show::OutputPaths outputs;             // --html, --ansi...: files of the list; empty: none
  show::OutputSettings output_settings;  // --refresh
  bool marker = false;                   // run only when the board has marked the end of a call
  bool check = false;                    // say what would stop a run, and change nothing
  std::string unit;                      // --unit: with --check, the board's units too
  // The options that make up the run, each as "--name" or "--name=value"
  // whichever way it was given; for comparing with a unit's options.
  std::vector<std::string> run_options;
  bool verbose = false;               // say each step on standard output
  HelpAsked asked = HelpAsked::none;  // --help or --version, wherever it stands
};

struct ParsedOptions {
  PostOptions options;
  std::string error;  // why the command line is wrong; empty when it is good
};

// Reads the arguments after the program name. Every option with a value also
// takes it as --name=value; an unknown option, an argument that is no option,
// a --drive that names no drive and a --refresh as tsc-show refuses it are
// wrong.
ParsedOptions parse_post_options(const std::vector<std::string>& args);

// The options that make up a run in `args`, each as "--name" or
// "--name=value" (its first spelling), in their order; --check, --unit,
// --verbose and --marker left out, as they change how the run is made or
// looked at, not what it does. A command line that cannot be read gives
// what was read before the fault.
std::vector<std::string> options_of_run(const std::vector<std::string>& args);

}  // namespace tsc::post
