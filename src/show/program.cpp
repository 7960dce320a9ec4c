/*
 * Runs the whole command, from the arguments to the exit status. It answers help or a bad command
 * line, calls act_as_owner before it reads or writes a file, renders the display file once, and
 * feeds that one Publication to each requested output file and then to standard output. A
 * FileFailure is caught inside show and becomes a message with status 1; other exceptions pass on
 * to run_with_last_resort.
 */
#include "show/program.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/command_line.h"
#include "shared/dos_file.h"
#include "shared/file_descriptor.h"
#include "shared/file_failure.h"
#include "shared/message_line.h"
#include "shared/root_run.h"
#include "shared/terminal_restore.h"
#include "show/command_line.h"
#include "show/file_bytes.h"
#include "show/publication.h"

namespace tsc::show {
namespace {

// The options are spelled out by hand here: a new row in kOutputFormats or another refresh limit
// needs a change in this text too.
constexpr ProgramHelp kHelp{
    "tsc-show",
    "usage: tsc-show [--html OUT.html [--refresh SECONDS]] [--ansi OUT.ans]\n"
    "                [--stdout] [--date MM/DD/YY] FILE\n"
    "       tsc-show --help | --version\n"
    "\n"
    "Shows a display file with its @-codes acted on, as the board shows it to\n"
    "callers: in colour on a terminal (NO_COLOR for none), a screen at a time\n"
    "with a \"-- more --\" prompt; as plain text when output is not a terminal.\n"
    "With --html or --ansi it writes those files instead.\n"
    "\n"
    "  --html OUT.html  write the screens as a web page, which scales down to a\n"
    "                   phone's width\n"
    "  --refresh SECONDS  the web page asks the browser to load it again every\n"
    "                   SECONDS (1 to 86400), for a page kept up to date\n"
    "  --ansi OUT.ans   write them as ANSI art, with a SAUCE record (title,\n"
    "                   group, date, 80 columns)\n"
    "  --stdout         with --html or --ansi: show the file on standard output\n"
    "                   as well\n"
    "  --date MM/DD/YY  the date @DATE@ shows (default: today)\n"
    "  -h, --help       this help\n"
    "  --               ends the options, before a FILE starting with \"-\"\n"
    "\n"
    "Reads   FILE, such as CALLERS.BBS (its name matches whatever its case)\n"
    "Writes  standard output; with --html or --ansi, OUT.html and OUT.ans instead\n"
    "        (and standard output too with --stdout)\n"
    "\n"
    "Exit status 0; 1 when a file cannot be read or written (standard output\n"
    "included); 2 for a wrong command line; 70 after an internal failure.\n"};

void report(const FileFailure& failure) {
  std::fprintf(stderr, "tsc-show: %s: %s\n", printable(failure.path()).c_str(),
               failure.reason().c_str());
}

// Writes one requested output file; false (and the message) when it fails.
bool write_output(const std::string& path, const std::string& bytes) {
  // The failure ends here as false, so the caller can go on to the next output file.
  try {
    write_whole_file(path, bytes);
    return true;
  } catch (const FileFailure& failure) {
    report(failure);
    return false;
  }
}

// The whole show, from the command line to the last screen.
int show(int argc, char** argv, KeyWait key_wait) {
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  // With argc 0 there is no program name to skip, and starting at argv + 1 would put the start of
  // the range after its end.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedCommandLine parsed = parse_command_line(args);
  // Asked before the error, since parse_command_line returns at --help without checking the rest.
  if (parsed.request.help) return print_help(kHelp);
  if (!parsed.error.empty()) return refuse_command_line(kHelp, parsed.error);
  const ShowRequest& request = parsed.request;
  // The list has an empty string for each output not asked for, and the display file comes last.
  std::vector<std::string> files(request.outputs.begin(), request.outputs.end());
  files.push_back(request.file);
  if (!act_as_owner("tsc-show", files)) return 1;
  std::string bytes;
  std::string path = request.file;
  try {
    int lookup_error = 0;
    path = resolve_dos_name(request.file, lookup_error);
    // path already holds what the lookup returned, so the message names that and not the argument.
    if (lookup_error != 0) throw FileFailure(path, std::strerror(lookup_error), lookup_error);
    bytes = read_display_file(path);
  } catch (const FileFailure& failure) {
    report(failure);
    return 1;
  }
  // The title comes from the path the lookup returned, not from the name as typed.
  const Publication shown =
      publication(bytes, path, request.date.empty() ? today_board_date() : request.date);

  // The files first: a show cut short by Ctrl-C still leaves them written.
  bool files_ok = true;
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const std::string& output = request.outputs[i];
    if (output.empty()) continue;
    // The &= calls write_output even after an earlier failure, so one bad path does not keep the
    // other file from being written.
    files_ok &= write_output(output, kOutputFormats[i].bytes(shown, request.output_settings));
  }
  if (!files_ok) return 1;
  if (!shows_on_standard_output(request)) return 0;
  if (int err = show_on_standard_output(shown.screen, key_wait)) {
    // Built only to be reported, so that this error has the same form as those of files.
    report(FileFailure("standard output", std::strerror(err), err));
    return 1;
  }
  return 0;
}

}  // namespace

int run(int argc, char** argv, KeyWait key_wait) {
  // This comes before a file is opened: a program started with descriptor 0, 1 or 2 closed would
  // otherwise get that number for its next file, and messages could end up in it.
  open_closed_standard_streams();
  take_file_size_limit_as_write_error();
  return run_with_last_resort("tsc-show", [&] { return show(argc, argv, key_wait); });
}

}  // namespace tsc::show
