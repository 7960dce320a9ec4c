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
#include "shared/byte_reader.h"
#include "shared/dos_file.h"
#include "shared/run_time_stop.h"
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

// Names the file in hand while `work` runs, then gives the old name back; a
// stop inside leaves the name for its report.
template <typename Work>
void handling(FileInHand& in_hand, std::string_view name, Work&& work) {
  std::string_view before = in_hand.name;
  in_hand.name = name;
  work();
  in_hand.name = before;
}

// The display file's lines; while one is written, the display file is the file in hand.
class DisplayLines final : public LineSink {
 public:
  DisplayLines(OutputFile& file, FileInHand& in_hand) : file_(file), in_hand_(in_hand) {}
  void write_line(std::string_view line) override {
    handling(in_hand_, kCallersName, [&] { file_.write_line(line); });
  }

 private:
  PrintLineSink file_;
  FileInHand& in_hand_;
};

// The JSON Lines file: each line ends with LF alone, as JSON Lines do.
class JsonLines final : public LineSink {
 public:
  JsonLines(OutputFile& file, std::string_view name, FileInHand& in_hand)
      : file_(file), name_(name), in_hand_(in_hand) {}
  void write_line(std::string_view line) override {
    handling(in_hand_, name_, [&] {
      file_.write(line);
      file_.write("\n");
    });
  }

 private:
  OutputFile& file_;
  std::string_view name_;
  FileInHand& in_hand_;
};

void write_lines(LineSink& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.write_line(line);
}

// The node logs of the run, open: ACTIVITY.1 unless others were named.
// The names stay in the options, which outlive a stop's report.
struct OpenLogs {
  std::vector<std::string_view> names;
  std::vector<std::unique_ptr<InputFile>> files;
};

OpenLogs open_logs(const GeneratorOptions& options, FileInHand& in_hand) {
  OpenLogs logs;
  logs.names.assign(options.logs.begin(), options.logs.end());
  if (logs.names.empty()) logs.names.push_back(kLogName);
  for (std::string_view name : logs.names) {
    handling(in_hand, name, [&] { logs.files.push_back(std::make_unique<InputFile>(name)); });
  }
  return logs;
}

// The listing with the run's options: every log read side by side.
void list_with_options(OpenLogs& logs, const std::string& run_date, const GeneratorOptions& options,
                       CallOutputs& outputs) {
  std::vector<std::unique_ptr<ByteReader>> readers;
  std::vector<NodeLog> node_logs;
  for (std::size_t i = 0; i < logs.files.size(); ++i) {
    readers.push_back(std::make_unique<ByteReader>(*logs.files[i]));
    node_logs.push_back({readers.back().get(), node_number(logs.names[i], i + 1)});
  }
  list_day(node_logs, run_date, options.hidden, outputs);
  outputs.finish();
}

int make_display_file(Console& console, const CalendarDate& today, const GeneratorOptions& options,
                      FileInHand& in_hand) {
  // Entering the run's display clears it; clearing first would wipe the
  // user's own screen, which is to come back as it was.
  console.begin();
  const std::string run_date = run_date_text(today);

  OpenLogs logs = open_logs(options, in_hand);
  in_hand.name = kCallersName;
  OutputFile callers(kCallersName);
  in_hand.name = kConfigName;
  InputFile config_file("bbstsc.cfg");
  ByteReader config_bytes(config_file);
  const GeneratorConfig config = read_generator_config(config_bytes);
  // Created once the configuration has been read, so a run that cannot
  // start leaves the old JSON file as it was.
  std::optional<OutputFile> json;
  if (!options.json_file.empty()) {
    in_hand.name = options.json_file;
    json.emplace(options.json_file);
  }
  in_hand.name = {};

  show_progress_rows(console, kBannerFirstRow, kBannerLastRow);
  const DisplayFrame frame = build_display_frame(config.message_line);
  show_progress_rows(console, kMakingFirstRow, kMakingLastRow);

  DisplayLines display(callers, in_hand);
  write_lines(display, frame.header_block);

  if (!options.any()) {
    in_hand.name = kLogName;
    ByteReader log_bytes(*logs.files[0]);
    list_day_rows(log_bytes, run_date, config.local_mode, display);
  } else {
    // Several logs are read in turns; a failed read names none of them.
    in_hand.name = logs.names.size() == 1 ? logs.names[0] : std::string_view();
    std::optional<JsonLines> json_lines;
    if (json) json_lines.emplace(*json, options.json_file, in_hand);
    CallOutputs outputs(display, json_lines ? &*json_lines : nullptr, config.local_mode,
                        options.last);
    list_with_options(logs, run_date, options, outputs);
  }

  show_progress_rows(console, kDoneFirstRow, kDoneLastRow);
  write_lines(display, frame.footer_block);
  // Closed before the screen is cleared, so that a full disk is reported
  // below the progress rows.
  in_hand.name = kCallersName;
  callers.close();
  if (json) {
    in_hand.name = options.json_file;
    json->close();
  }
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

int run_generator(Console& console, const CalendarDate& today, const GeneratorOptions& options) {
  FileInHand in_hand;
  return run_with_stop(console, kModule,
                       [&] { return make_display_file(console, today, options, in_hand); });
}

GeneratorOutcome generate_quietly(const CalendarDate& today, const GeneratorOptions& options) {
  // A console on no file: its lines go nowhere and it never takes the terminal.
  Console silent(-1, false, false);
  FileInHand in_hand;
  try {
    make_display_file(silent, today, options, in_hand);
    return {};
  } catch (const RunTimeStop& stop) {
    return stopped(silent, stop, in_hand);
  } catch (const std::bad_alloc&) {
    return stopped(silent, RunTimeStop(kOutOfMemory), in_hand);
  }
}

}  // namespace tsc::generator
