#include "generator/generator_run.h"

#include <optional>
#include <string>
#include <vector>

#include "generator/call_parser.h"
#include "generator/caller_row.h"
#include "generator/display_frame.h"
#include "generator/generator_config.h"
#include "generator/line_sink.h"
#include "generator/log_line_reader.h"
#include "generator/log_pass.h"
#include "generator/progress_screen.h"
#include "shared/byte_reader.h"
#include "shared/dos_file.h"
#include "shared/program_help.h"
#include "shared/stop_report.h"

namespace tsc::generator {
namespace {

void write_lines(LineSink& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.write_line(line);
}

int make_display_file(Console& console, const CalendarDate& today) {
  // Entering the run's display clears it; clearing first would wipe the
  // user's own screen, which is to come back as it was.
  console.begin();
  const std::string run_date = run_date_text(today);

  InputFile activity("ACTIVITY.1");
  OutputFile callers("CALLERS.BBS");
  InputFile config_file("bbstsc.cfg");
  ByteReader config_bytes(config_file);
  const GeneratorConfig config = read_generator_config(config_bytes);

  show_progress_rows(console, kBannerFirstRow, kBannerLastRow);
  const DisplayFrame frame = build_display_frame(config.message_line);
  show_progress_rows(console, kMakingFirstRow, kMakingLastRow);

  PrintLineSink display(callers);
  write_lines(display, frame.header_block);

  ByteReader log_bytes(activity);
  LogLineReader log(log_bytes);
  CallParser parser(run_date);
  CallerRowWriter rows(display, config.local_mode);
  list_calls(log, parser, rows);

  show_progress_rows(console, kDoneFirstRow, kDoneLastRow);
  write_lines(display, frame.footer_block);
  // Closed before the screen is cleared, so that a full disk is reported
  // below the progress rows.
  callers.close();
  console.clear();
  console.end();
  return 0;
}

}  // namespace

int run_generator(Console& console, const CalendarDate& today) {
  return run_with_stop(console, "BBSTSC2", [&] { return make_display_file(console, today); });
}

constexpr ProgramHelp kHelp{
    "bbstsc2",
    "usage: bbstsc2\n"
    "       bbstsc2 --help | --version\n"
    "\n"
    "Run in the program directory after every call, as POSTCALL.BAT does;\n"
    "any other arguments are ignored. File names match whatever their case.\n"
    "\n"
    "Reads   BBSTSC.CFG   local mode, reserved number and message line (tsc-cfg)\n"
    "        ACTIVITY.1   the board's activity log, the calls of today's date\n"
    "Writes  CALLERS.BBS  the framed list of today's callers, rebuilt from the\n"
    "                     whole log on every run\n"
    "\n"
    "Exit status 0; 255 after a run-time stop, whose message names the failure.\n"};

int run(int argc, char** argv) {
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  Console console = Console::for_standard_output();
  return run_generator(console, local_system_date());
}

}  // namespace tsc::generator
