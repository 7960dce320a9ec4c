#pragma once
// --help and --version, the same way in every program. Each answers only when
// one of the two words is the whole command line, and before the program
// opens, creates or deletes a file; anything else goes on to the program as
// it always has.

#include <optional>
#include <string>

namespace tsc {

struct ProgramHelp {
  const char* name;  // the command, "bbstsc2"
  // Usage lines, then what the program reads and writes; each line ends "\n".
  const char* text;
};

// "bbstsc2 1.0.0\n"
std::string version_text(const ProgramHelp& help);

// The one-line summary ("bbstsc2 - ..."), a blank line, then help.text.
std::string help_text(const ProgramHelp& help);

// Prints the help, or the version, on standard output: the exit status, 0, or
// 1 (and a line on standard error) when standard output could not take it.
// For a program that also finds --help among its other arguments.
int print_help(const ProgramHelp& help);
int print_version(const ProgramHelp& help);

// When the arguments are exactly "--help" or exactly "--version", prints the
// answer on standard output and gives the exit status: 0, or 1 when standard
// output could not take it. Otherwise nothing.
std::optional<int> answer_help_or_version(int argc, char** argv, const ProgramHelp& help);

}  // namespace tsc
