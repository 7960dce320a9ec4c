#pragma once
// The command line, one way for every program.
//
//   --name value, --name=value  an option with a value: the value is the next
//                               argument whatever it holds, and an empty one
//                               is refused ("--json needs a value")
//   --name                      an option without a value
//   --help, --version           answered when one of them is the whole
//                               command line, before any file is opened,
//                               created or deleted
//
// A wrong command line is answered on standard error with the program's name
// and the message, then where to read more, and exit status 2, before any
// file is touched:
//
//   bbstsc2: --last needs a whole number of rows, not 'ten'
//   Try 'bbstsc2 --help' for more.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// An option a program knows.
struct OptionName {
  std::string_view name;       // "--last"
  bool takes_value = true;     // false for a switch such as --marker
  std::string_view also = {};  // a second spelling, "-v" beside "--verbose"
};

// An option found on the command line.
struct GivenOption {
  std::string_view name;  // its name in the table, the first spelling
  std::string value;      // empty for an option without a value
};

struct ReadRules {
  // An argument that starts with "-" and is no option of the table is an
  // unknown option, refused; otherwise it is passed over with the others.
  bool refuse_unknown = false;
  // "--" ends the options: every argument after it is one of the others.
  bool double_dash_ends_options = false;
};

struct CommandLine {
  std::vector<GivenOption> given;   // in the order given, repeated ones each time
  std::vector<std::string> others;  // the arguments that are no option, in order
  // Why the argument where reading stopped could not be taken; empty when all
  // were. The options before it are in `given`.
  std::string error;
};

// Reads the arguments after the program name against the program's options.
CommandLine read_command_line(const std::vector<std::string>& args,
                              std::span<const OptionName> options, ReadRules rules = {});

inline constexpr int kWrongCommandLineStatus = 2;

// Answers a wrong command line on standard error, in the form above; returns
// kWrongCommandLineStatus.
int refuse_command_line(const ProgramHelp& help, std::string_view message);

// For the programs where --help or --version is answered wherever it stands
// (tsc-post, tsc-notify): the first of the two among the options read.
enum class HelpAsked { none, help, version };
HelpAsked help_asked(const CommandLine& line);

// A program's answer once its command line is read: the help or the version
// when asked for, else the refusal of a wrong line (`error` not empty), with
// the exit status each gives; nothing when the run goes ahead.
std::optional<int> answer_command_line(const ProgramHelp& help, HelpAsked asked,
                                       std::string_view error);

}  // namespace tsc
