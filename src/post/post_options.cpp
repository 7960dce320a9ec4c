/*
 * Turns tsc-post's arguments into a ParsedOptions, stopping at the first error. The parser walks
 * the arguments once, left to right; a name that `takes_value` accepts has its value stored by
 * `set_value`, so a new option with a value must be added to both. Drives and paths stay as typed,
 * for the caller to interpret.
 */
#include "post/post_options.h"

#include <string_view>

namespace tsc::post {
namespace {

// Where each option with a value puts it (nullptr for --drive, which adds).
bool takes_value(std::string_view name) {
  return name == "--program-dir" || name == "--activity-dir" || name == "--screen" ||
         name == "--drive" || name == "--write-board-batch";
}

// A name missing here is dropped without an error. The names differ, so at most one branch moves
// from `value`. A repeated option replaces its earlier value, except --drive, which adds to the
// list.
void set_value(PostOptions& options, std::string_view name, std::string value) {
  if (name == "--program-dir") options.program_dir = std::move(value);
  if (name == "--activity-dir") options.activity_dir = std::move(value);
  if (name == "--screen") options.screen = std::move(value);
  if (name == "--drive") options.drives.push_back(std::move(value));
  if (name == "--write-board-batch") options.board_batch = std::move(value);
}

}  // namespace

const char* post_help_text() {
  return "usage: tsc-post [OPTION]...\n"
         "Carries out the board's post-call steps on the Linux host: copies the board's\n"
         "ACTIVITY.1 into the program directory, runs the callers display generator\n"
         "there, and puts the new CALLERS.BBS in place of the board's display screen.\n"
         "The paths are the answers in POSTCALL.BAT, as the board sees them.\n"
         "\n"
         "  --program-dir DIR        the program directory (default: the current one)\n"
         "  --drive X=DIR            the board's drive X: is the Linux directory DIR\n"
         "                           (repeatable)\n"
         "  --activity-dir DIR       the board's directory holding ACTIVITY.1\n"
         "  --screen FILE            the display screen to replace\n"
         "  --marker                 run only when the board has left its call mark\n"
         "                           (CALLDONE.FLG) in the program directory; take it away\n"
         "  --write-board-batch FILE write the board's batch file that leaves the mark,\n"
         "                           and do nothing else\n"
         "  -v, --verbose            say each step on standard output\n"
         "  --help                   show this help and exit\n"
         "  --version                show the version and exit\n"
         "\n"
         "DIR and FILE are DOS paths (C:\\BBS, through --drive) or Linux paths.\n"
         "Exit status: 0 when the screen is in place (or nothing was to do), 1 when a\n"
         "step failed and the screen was left as it was, 2 for a bad command line.\n";
}

ParsedOptions parse_post_options(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  PostOptions& options = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") {
      // Arguments after --help are not looked at; an error before it has already returned.
      options.help = true;
      return parsed;
    }
    if (arg == "--version") {
      options.version = true;
      return parsed;
    }
    if (arg == "--marker") {
      options.marker = true;
      continue;
    }
    if (arg == "-v" || arg == "--verbose") {
      options.verbose = true;
      continue;
    }
    // Split at the first '=', so --drive=C=/bbs gives the value C=/bbs. Without one, substr takes
    // the whole argument as the name.
    std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    if (!takes_value(name)) {
      // The size test keeps arg[0] off an empty argument. --marker=1 ends here too, since the
      // flags above match only the bare word.
      parsed.error = arg.size() > 0 && arg[0] == '-' ? "unknown option '" + name + "'"
                                                     : "unexpected argument '" + arg + "'";
      return parsed;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // Takes the next argument whatever it looks like: --screen --marker names a screen
      // "--marker" and leaves the flag off.
      value = args[++i];
    }
    // Catches both --screen= and a --screen that ends the command line.
    if (value.empty()) {
      parsed.error = name + " needs a value";
      return parsed;
    }
    set_value(options, name, std::move(value));
  }
  return parsed;
}

}  // namespace tsc::post
