#include "generator/generator_run.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/call_outputs.h"
#include "generator/day_listing.h"
#include "generator/display_frame.h"
#include "generator/generator_config.h"
#include "generator/line_sink.h"
#include "generator/node_number.h"
#include "generator/progress_screen.h"
#include "shared/console.h"
#include "shared/dos_file.h"
#include "shared/run_time_stop.h"
#include "shared/text_file.h"

namespace tsc::generator {
namespace {

constexpr std::string_view kModule = "BBSTSC2";
constexpr std::string_view kLogName = "ACTIVITY.1";
constexpr std::string_view kCallersName = "CALLERS.BBS";
constexpr std::string_view kConfigName = "BBSTSC.CFG";

// The JSON Lines file: each line ends with LF alone, as JSON Lines do.
class JsonLines final : public LineSink {
 public:
  explicit JsonLines(OutputFile& file) : file_(file) {}
  void write_line(std::string_view line) override {
    file_.write(line);
    file_.write("\n");
  }

 private:
  OutputFile& file_;
};

void write_lines(LineSink& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.write_line(line);
}

// The node logs of the run, open: ACTIVITY.1 unless others were named.
std::vector<std::unique_ptr<InputFile>> open_logs(const GeneratorOptions& options) {
  std::vector<std::unique_ptr<InputFile>> logs;
  if (options.logs.empty()) logs.push_back(std::make_unique<InputFile>(kLogName));
  for (const std::string& name : options.logs) logs.push_back(std::make_unique<InputFile>(name));
  return logs;
}

// The listing with the run's options: every log read side by side.
void list_with_options(const std::vector<std::unique_ptr<InputFile>>& logs,
                       const std::string& run_date, const GeneratorOptions& options,
                       CallOutputs& outputs) {
  std::vector<std::unique_ptr<ByteReader>> readers;
  std::vector<NodeLog> node_logs;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    readers.push_back(std::make_unique<ByteReader>(*logs[i]));
    node_logs.push_back({readers.back().get(), node_number(logs[i]->name(), i + 1)});
  }
  list_day(node_logs, run_date, options.hidden, outputs);
  outputs.finish();
}

int make_display_file(Console& console, const CalendarDate& today,
                      const GeneratorOptions& options) {
  // Entering the run's display clears it; clearing first would wipe the
  // user's own screen, which is to come back as it was.
  console.begin();
  const std::string run_date = run_date_text(today);

  const std::vector<std::unique_ptr<InputFile>> logs = open_logs(options);
  OutputFile callers(kCallersName);
  // Looked up in lower case, as the board's generator always has; a stop
  // names it as the sysop knows it.
  InputFile config_file("bbstsc.cfg", std::string(kConfigName));
  ByteReader config_bytes(config_file);
  const GeneratorConfig config = read_generator_config(config_bytes);
  // Created once the configuration has been read, so a run that cannot
  // start leaves the old JSON file as it was.
  std::optional<OutputFile> json;
  if (!options.json_file.empty()) json.emplace(options.json_file);

  show_progress_rows(console, kBannerFirstRow, kBannerLastRow);
  const DisplayFrame frame = build_display_frame(config.message_line);
  show_progress_rows(console, kMakingFirstRow, kMakingLastRow);

  PrintLineSink display(callers);
  write_lines(display, frame.header_block);

  if (!options.any()) {
    ByteReader log_bytes(*logs[0]);
    list_day_rows(log_bytes, run_date, config.local_mode, display);
  } else {
    std::optional<JsonLines> json_lines;
    if (json) json_lines.emplace(*json);
    CallOutputs outputs(display, json_lines ? &*json_lines : nullptr, config.local_mode,
                        options.last);
    list_with_options(logs, run_date, options, outputs);
  }

  show_progress_rows(console, kDoneFirstRow, kDoneLastRow);
  write_lines(display, frame.footer_block);
  // Closed before the screen is cleared, so that a full disk is reported
  // below the progress rows.
  callers.close();
  if (json) json->close();
  console.clear();
  console.end();
  return 0;
}

GeneratorOutcome stopped(Console& console, const RunTimeStop& stop) {
  console.end();
  return {kStopExitCode, stop.text(), stop_message(stop, kModule), stop.file()};
}

}  // namespace

int run_generator(Console& console, const CalendarDate& today, const GeneratorOptions& options) {
  return run_with_stop(console, kModule,
                       [&] { return make_display_file(console, today, options); });
}

GeneratorOutcome generate_quietly(const CalendarDate& today, const GeneratorOptions& options) {
  // A console on no file: its lines go nowhere and it never takes the terminal.
  Console silent(-1, false, false);
  try {
    make_display_file(silent, today, options);
    return {};
  } catch (const RunTimeStop& stop) {
    return stopped(silent, stop);
  } catch (const std::bad_alloc&) {
    return stopped(silent, RunTimeStop(kOutOfMemory));
  }
}

}  // namespace tsc::generator
