#include "generator/generator_run.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/display_frame.h"
#include "generator/generator_config.h"
#include "generator/line_sink.h"
#include "generator/log_pass.h"
#include "generator/progress_screen.h"
#include "shared/byte_reader.h"
#include "shared/dos_file.h"
#include "shared/program_help.h"
#include "shared/run_time_stop.h"
#include "shared/standard_streams.h"
#include "shared/stop_report.h"

namespace tsc::generator {
namespace {

constexpr std::string_view kModule = "BBSTSC2";
constexpr std::string_view kLogName = "ACTIVITY.1";
constexpr std::string_view kCallersName = "CALLERS.BBS";
constexpr std::string_view kConfigName = "BBSTSC.CFG";

// The file a run is working on, so a stop can name it.
struct FileInHand {
  std::string_view name;
};

// The display file's lines; while one is written, the display file is the file in hand.
class DisplayLines final : public LineSink {
 public:
  DisplayLines(OutputFile& file, FileInHand& in_hand) : file_(file), in_hand_(in_hand) {}
  void write_line(std::string_view line) override {
    std::string_view before = in_hand_.name;
    in_hand_.name = kCallersName;
    file_.write_line(line);
    in_hand_.name = before;
  }

 private:
  PrintLineSink file_;
  FileInHand& in_hand_;
};

void write_lines(LineSink& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.write_line(line);
}

int make_display_file(Console& console, const CalendarDate& today, FileInHand& in_hand) {
  // Entering the run's display clears it; clearing first would wipe the
  // user's own screen, which is to come back as it was.
  console.begin();
  const std::string run_date = run_date_text(today);

  in_hand.name = kLogName;
  InputFile activity(kLogName);
  in_hand.name = kCallersName;
  OutputFile callers(kCallersName);
  in_hand.name = kConfigName;
  InputFile config_file("bbstsc.cfg");
  ByteReader config_bytes(config_file);
  const GeneratorConfig config = read_generator_config(config_bytes);
  in_hand.name = {};

  show_progress_rows(console, kBannerFirstRow, kBannerLastRow);
  const DisplayFrame frame = build_display_frame(config.message_line);
  show_progress_rows(console, kMakingFirstRow, kMakingLastRow);

  DisplayLines display(callers, in_hand);
  write_lines(display, frame.header_block);

  in_hand.name = kLogName;
  ByteReader log_bytes(activity);
  list_day_rows(log_bytes, run_date, config.local_mode, display);

  show_progress_rows(console, kDoneFirstRow, kDoneLastRow);
  write_lines(display, frame.footer_block);
  // Closed before the screen is cleared, so that a full disk is reported
  // below the progress rows.
  in_hand.name = kCallersName;
  callers.close();
  in_hand.name = {};
  console.clear();
  console.end();
  return 0;
}

GeneratorOutcome stopped(Console& console, const RunTimeStop& stop, const FileInHand& in_hand) {
  console.end();
  return {kStopExitCode, stop.text(), stop_message(stop, kModule), std::string(in_hand.name)};
}

}  // namespace

int run_generator(Console& console, const CalendarDate& today) {
  FileInHand in_hand;
  return run_with_stop(console, kModule,
                       [&] { return make_display_file(console, today, in_hand); });
}

GeneratorOutcome generate_quietly(const CalendarDate& today) {
  // A console on no file: its lines go nowhere and it never takes the terminal.
  Console silent(-1, false, false);
  FileInHand in_hand;
  try {
    make_display_file(silent, today, in_hand);
    return {};
  } catch (const RunTimeStop& stop) {
    return stopped(silent, stop, in_hand);
  } catch (const std::bad_alloc&) {
    return stopped(silent, RunTimeStop(kOutOfMemory), in_hand);
  }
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
  open_closed_standard_streams();
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  Console console = Console::for_standard_output();
  return run_generator(console, local_system_date());
}

}  // namespace tsc::generator
