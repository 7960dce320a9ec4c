#include "generator/program.h"

#include <cerrno>
#include <charconv>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "generator/call_json.h"
#include "generator/day_listing.h"
#include "generator/display_frame.h"
#include "generator/piece_listing.h"
#include "shared/dos_file.h"
#include "shared/file_descriptor.h"
#include "shared/pc_colour.h"
#include "shared/root_run.h"
#include "shared/run_time_stop.h"
#include "shared/text_file.h"

namespace tsc::generator {
namespace {

constexpr ProgramHelp kHelp{
    "bbstsc2",
    "usage: bbstsc2 [--day DATE] [--last N] [--hide PATTERN]... [--collapse MINUTES]\n"
    "               [--log FILE]... [--json FILE] [--status FILE] [--all-speeds]\n"
    "               [--speed-label TEXT] [--node-mark]\n"
    "       bbstsc2 --help | --version\n"
    "\n"
    "Run in the program directory after every call, as POSTCALL.BAT does;\n"
    "any other arguments are ignored. File names match whatever their case.\n"
    "Without options the run is the board's own: every call of the day from\n"
    "ACTIVITY.1, in the order of the log.\n"
    "\n"
    "  --day DATE   list the calls of DATE (MM/DD/YY, or yesterday) instead of\n"
    "               today's; the frame stays the board's own\n"
    "  --last N     list only the last N calls of the day\n"
    "  --hide PATTERN\n"
    "               leave out the calls of callers whose name matches PATTERN,\n"
    "               whatever its case: a name, or a shell pattern with * ? [ ]\n"
    "               (repeatable; for the sysop's own test calls)\n"
    "  --collapse MINUTES\n"
    "               fold a caller's call that starts within MINUTES (0 to 1440)\n"
    "               of the end of that caller's previous call into its row\n"
    "  --log FILE   read this node log instead of ACTIVITY.1 (repeatable: the\n"
    "               calls of all logs merged by start time, equal times in the\n"
    "               order the logs are given)\n"
    "  --json FILE  also write the listed calls as JSON Lines, one object a\n"
    "               call: time, user, place, speed, minutes, messages,\n"
    "               downloads, new_user, comment, paged, end, node, date,\n"
    "               start, seq\n"
    "  --status FILE\n"
    "               also write one JSON object: run time, date, calls, calls\n"
    "               of each node, last call, log bytes read\n"
    "  --all-speeds show every logged speed of up to six digits (19200, 57600,\n"
    "               115200 as 115K) in the speed column; without it only the\n"
    "               board's own speeds (1200 to 28800) show there\n"
    "  --speed-label TEXT\n"
    "               show TEXT (up to five characters, such as TELNT) for every\n"
    "               speed other than the board's own\n"
    "  --node-mark  with several node logs, show each row's node in the last\n"
    "               columns of the place\n"
    "\n"
    "Reads   BBSTSC.CFG   local mode, reserved number and message line (tsc-cfg)\n"
    "        ACTIVITY.1   the board's activity log, the calls of today's date\n"
    "Writes  CALLERS.BBS  the framed list of today's callers, rebuilt from the\n"
    "                     whole log on every run\n"
    "\n"
    "Exit status 0; 255 after a run-time stop, whose message names the failure;\n"
    "2 for an option without a good value (before any file is touched).\n"};

constexpr std::string_view kModule = "BBSTSC2";
constexpr std::string_view kLogName = "ACTIVITY.1";
constexpr std::string_view kCallersName = "CALLERS.BBS";
constexpr std::string_view kConfigName = "BBSTSC.CFG";

std::optional<std::size_t> count_of(std::string_view text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  std::from_chars_result r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

// A text the speed cell can show for a speed: one to five bytes of printable
// ASCII, and no "@", which would begin a colour code on the board's screen.
bool is_speed_label(std::string_view text) {
  if (text.empty() || text.size() > kLongestSpeedLabel) return false;
  for (char c : text) {
    if (c < ' ' || c > '~' || c == '@') return false;
  }
  return true;
}

// The generator's settings from BBSTSC.CFG, read item by item.
struct GeneratorConfig {
  std::string local_mode;    // SysOp Local Mode: exactly "ON" lists local logons as 14400 baud
  double reserved = 0;       // written by the configuration program, used by nobody
  std::string message_line;  // the sysop's line at the top of the display file
};

// Three reads: a text item, a number item, a text item. A file with fewer
// items ends the run with "Input past end of file".
GeneratorConfig read_config(ByteReader& file) {
  GeneratorConfig config;
  config.local_mode = read_text_item(file);
  config.reserved = read_number_item(file);
  config.message_line = read_text_item(file);
  return config;
}

// The progress screen: a banner and what the run is doing, one console line
// per row in a PC colour on black.
struct ProgressRow {
  int colour;  // PC foreground colour 0..15
  std::string text;
};

std::string indented(std::size_t blanks, std::string_view text) {
  return std::string(blanks, ' ') + std::string(text);
}

std::vector<ProgressRow> progress_rows() {
  using namespace pc;
  const std::string shade = banner_rule();
  const std::string blank_row = banner_row("");
  return {
      {kLightMagenta, ""},
      {kLightMagenta, shade},
      {kYellow, ""},
      {kYellow, banner_row(indented(20, "BBS TALLYSCROLL v2.0 for WILDCAT 4.x BBS"))},
      {kYellow, ""},
      {kMagenta, centred_banner_row(
                     "Reads the board's activity log and lists today's callers, one row a call,")},
      {kMagenta, blank_row},
      {kLightCyan,
       centred_banner_row("in a framed, coloured display screen for the callers who come next.")},
      {kLightCyan, blank_row},
      {kLightMagenta, shade},
      {kLightMagenta, ""},
      {kLightGreen, indented(29, "Reading Activity log.")},
      {kLightGreen, ""},
      {kWhite, indented(29, "MAKING DISPLAY SCREEN")},
      {kWhite, ""},
      {kWhite, indented(33, "PLEASE WAIT...")},
      {kWhite, ""},
      {kWhite, indented(35, "DONE!  :-)")},
  };
}

// The rows of each stage of the run.
constexpr int kBannerFirstRow = 1, kBannerLastRow = 13;
constexpr int kMakingFirstRow = 14, kMakingLastRow = 16;
constexpr int kDoneFirstRow = 17, kDoneLastRow = 18;

// Writes rows first..last of the progress screen (counted from 1).
void show_progress_rows(Console& console, int first, int last) {
  static const std::vector<ProgressRow> rows = progress_rows();
  for (int row = first; row <= last; ++row) {
    const ProgressRow& r = rows[static_cast<std::size_t>(row - 1)];
    console.set_colour(r.colour);
    console.write_line(r.text);
  }
}

// The display file's lines, each a print-line (the line, then CR LF).
class DisplayLines final : public LineOutput {
 public:
  explicit DisplayLines(OutputFile& file) : file_(file) {}
  void write_line(std::string_view line) override { print_text_line(file_, line); }
  std::string_view line_end() const override { return "\r\n"; }
  void write_lines(std::string_view bytes) override { file_.write(bytes); }

 private:
  OutputFile& file_;
};

// The JSON Lines file: each line ends with LF alone, as JSON Lines do.
class JsonLines final : public LineOutput {
 public:
  explicit JsonLines(OutputFile& file) : file_(file) {}
  void write_line(std::string_view line) override { file_.write(line, "\n"); }
  std::string_view line_end() const override { return "\n"; }
  void write_lines(std::string_view bytes) override { file_.write(bytes); }

 private:
  OutputFile& file_;
};

// The same lines kept in memory, for the program that writes the file.
class JsonLinesKept final : public LineOutput {
 public:
  explicit JsonLinesKept(std::string& bytes) : bytes_(bytes) {}
  void write_line(std::string_view line) override {
    bytes_ += line;
    bytes_ += '\n';
  }
  std::string_view line_end() const override { return "\n"; }
  void write_lines(std::string_view bytes) override { bytes_ += bytes; }

 private:
  std::string& bytes_;
};

void write_lines(LineSink& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.write_line(line);
}

// The node logs of the run, open: ACTIVITY.1 unless others were named.
std::vector<std::unique_ptr<InputFile>> open_logs(const GeneratorOptions& options) {
  std::vector<std::unique_ptr<InputFile>> logs;
  if (options.logs.empty()) logs.push_back(std::make_unique<InputFile>(kLogName));
  for (const std::string& name : options.logs) logs.push_back(std::make_unique<InputFile>(name));
  for (std::size_t i = 0; i < logs.size() && i < options.logs_being_copied.size(); ++i) {
    if (options.logs_being_copied[i] != nullptr)
      logs[i]->read_while_copied(*options.logs_being_copied[i]);
  }
  return logs;
}

// How the run lists the calls of `today`, as the options and the
// configuration say.
ListingSettings listing_settings(const GeneratorOptions& options, const GeneratorConfig& config,
                                 const CalendarDate& today) {
  ListingSettings settings;
  settings.day = options.listed_day(today);
  settings.hidden = options.hidden;
  settings.collapse = options.collapse;
  settings.last = options.last;
  settings.row.local_mode = config.local_mode;
  settings.row.every_speed = options.all_speeds;
  settings.row.speed_label = options.speed_label;
  settings.row.node_mark = options.node_mark;
  return settings;
}

// The listed calls of every log, read side by side.
void list_logs(const std::vector<std::unique_ptr<InputFile>>& logs, const ListingSettings& settings,
               LineSink& display, LineSink* json, DayTally* tally) {
  std::vector<std::unique_ptr<ByteReader>> readers;
  std::vector<NodeLog> node_logs;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    readers.push_back(std::make_unique<ByteReader>(*logs[i]));
    node_logs.push_back({readers.back().get(), node_number(logs[i]->name(), i + 1)});
  }
  list_day(node_logs, settings, display, json, tally);
}

// What the pieces of a log saw, for the status file: added up in the log's
// order, the last call being the last piece's that has one.
void add_piece_tally(DayTally& total, const DayTally& piece) {
  total.calls += piece.calls;
  if (total.nodes.empty())
    total.nodes = piece.nodes;
  else if (!piece.nodes.empty())
    total.nodes.front().calls += piece.nodes.front().calls;
  if (piece.any_call) {
    total.any_call = true;
    total.last_time = piece.last_time;
    total.last_user = piece.last_user;
    total.last_node = piece.last_node;
  }
  total.log_bytes += piece.log_bytes;
}

// A single large log is listed in pieces side by side, when more than one
// thread may run: not with --collapse, which folds calls into calls before,
// nor with a --last that would keep more lines than a few screens'; whether
// it was.
bool listed_in_pieces(const std::vector<std::unique_ptr<InputFile>>& logs,
                      const ListingSettings& settings, LineOutput& display, LineOutput* json,
                      DayTally* tally) {
  if (logs.size() != 1 || settings.collapse) return false;
  if (settings.last && *settings.last > kMostLastInPieces) return false;
  const InputFile& log = *logs.front();
  const std::uint64_t size = log.size();
  // A log still being copied in has a thread of its own copying it.
  PiecePlan plan = plan_pieces(size, log.being_copied() ? 1 : 0);
  if (plan.threads < 2) return false;
  plan.last = settings.last;
  const int node = node_number(log.name(), 1);
  // Each piece's tally, by its place in the log.
  std::mutex tallies_mutex;
  std::map<std::uint64_t, DayTally> tallies;
  const PieceLister list_piece = [&](std::uint64_t place, ByteReader& piece, std::uint64_t& calls,
                                     LineSink& rows, LineSink* json_lines) {
    DayTally piece_tally;
    list_day({{&piece, node, &calls}}, settings, rows, json_lines,
             tally != nullptr ? &piece_tally : nullptr);
    if (tally == nullptr) return;
    const std::lock_guard<std::mutex> lock(tallies_mutex);
    tallies[place] = std::move(piece_tally);
  };
  const PieceFigures figures =
      list_in_pieces(LogFileBytes(log), size, plan, list_piece, display, json);
  if (tally != nullptr) {
    *tally = DayTally();
    for (std::uint64_t place = 0; place < figures.pieces; ++place) {
      add_piece_tally(*tally, tallies[place]);
    }
  }
  return true;
}

// The run: its files opened in the board's order, the progress screen, the
// header block, a row for every listed call, the footer block. The display
// file is CALLERS.BBS, or `into` when that is open.
int make_display_file(Console& console, const CalendarDate& today, const GeneratorOptions& options,
                      FileDescriptor into = {}) {
  // The screen goes out in two writes: up to the rows that stand while the
  // log is read, and the rest at the end.
  console.hold();
  // Entering the run's display clears it; clearing first would wipe the
  // user's own screen, which is to come back as it was.
  console.begin();
  const std::time_t run_time = std::time(nullptr);
  const std::vector<std::unique_ptr<InputFile>> logs = open_logs(options);
  std::optional<OutputFile> callers_file;
  if (into.is_open()) {
    callers_file.emplace(std::move(into), std::string(kCallersName));
  } else {
    callers_file.emplace(kCallersName, SourcePlace::here());
  }
  OutputFile& callers = *callers_file;
  // Looked up in lower case, as the board's generator always has; a stop
  // names it as the sysop knows it.
  InputFile config_file("bbstsc.cfg", std::string(kConfigName));
  ByteReader config_bytes(config_file, kSmallReadBuffer);
  const GeneratorConfig config = read_config(config_bytes);
  // Begun once the configuration has been read, and put in place of the old
  // JSON file whole only when the run is complete: a script reading it never
  // gets a part of one, and a run that stops leaves the old one as it was.
  std::optional<OutputFile> json;
  if (!options.json_file.empty() && options.json_lines == nullptr) {
    json.emplace(options.json_file, Writing::synced);
  }
  // The status file the same way, and written after the JSON file.
  std::optional<OutputFile> status;
  if (!options.status_file.empty() && options.status_text == nullptr) {
    status.emplace(options.status_file, Writing::synced);
  }

  show_progress_rows(console, kBannerFirstRow, kBannerLastRow);
  const DisplayFrame frame = build_display_frame(config.message_line);
  show_progress_rows(console, kMakingFirstRow, kMakingLastRow);
  console.flush();

  DisplayLines display(callers);
  write_lines(display, frame.header_block);
  std::optional<JsonLines> json_lines;
  if (json) json_lines.emplace(*json);
  std::optional<JsonLinesKept> json_kept;
  if (options.json_lines != nullptr) json_kept.emplace(*options.json_lines);
  LineOutput* const json_out = json_lines  ? static_cast<LineOutput*>(&*json_lines)
                               : json_kept ? static_cast<LineOutput*>(&*json_kept)
                                           : nullptr;
  const ListingSettings settings = listing_settings(options, config, today);
  const bool with_status = status || options.status_text != nullptr;
  DayTally tally;
  DayTally* const tally_out = with_status ? &tally : nullptr;
  if (!listed_in_pieces(logs, settings, display, json_out, tally_out)) {
    list_logs(logs, settings, display, json_out, tally_out);
  }
  // Nothing is put in place for a log whose copy is not over yet.
  for (const std::unique_ptr<InputFile>& log : logs) log->wait_until_copied();

  console.hold();
  show_progress_rows(console, kDoneFirstRow, kDoneLastRow);
  write_lines(display, frame.footer_block);
  // Closed before the screen is cleared, so that a full disk is reported
  // below the progress rows.
  callers.close();
  if (json) json->close();
  if (with_status) {
    const std::string object = status_json(tally, settings.day, run_time);
    if (options.status_text != nullptr) *options.status_text = object;
    if (status) {
      status->write(object);
      status->close();
    }
  }
  console.clear();
  console.end();
  return 0;
}

// The files of a run, whose directories decide whom a run started by root
// is made as.
std::vector<std::string> files_of(const GeneratorOptions& options) {
  std::vector<std::string> files = {std::string(kCallersName), std::string(kConfigName)};
  if (options.logs.empty()) files.emplace_back(kLogName);
  files.insert(files.end(), options.logs.begin(), options.logs.end());
  if (!options.json_file.empty()) files.push_back(options.json_file);
  if (!options.status_file.empty()) files.push_back(options.status_file);
  return files;
}

GeneratorOutcome stopped(Console& console, const RunTimeStop& stop) {
  console.end();
  return {kStopExitCode, stop.text(), stop_message(stop, kModule), stop.file(), stop.error()};
}

}  // namespace

std::string take_listing_option(GeneratorOptions& options, const GivenOption& given) {
  const std::string& value = given.value;
  if (given.name == "--day") {
    options.yesterday = value == "yesterday";
    options.day = date_of_text(value);
    if (!options.yesterday && !options.day) {
      return "--day needs a date MM/DD/YY or 'yesterday', not '" + value + "'";
    }
  } else if (given.name == "--last") {
    options.last = count_of(value);
    if (!options.last) return "--last needs a whole number of rows, not '" + value + "'";
  } else if (given.name == "--hide") {
    options.hidden.push_back(value);
  } else if (given.name == "--collapse") {
    const std::optional<std::size_t> minutes = count_of(value);
    if (!minutes || *minutes > static_cast<std::size_t>(kLongestCollapse)) {
      return "--collapse needs a whole number of minutes up to " +
             std::to_string(kLongestCollapse) + ", not '" + value + "'";
    }
    options.collapse = static_cast<int>(*minutes);
  } else if (given.name == "--log") {
    options.logs.push_back(value);
  } else if (given.name == "--json") {
    options.json_file = value;
  } else if (given.name == "--status") {
    options.status_file = value;
  } else if (given.name == "--all-speeds") {
    options.all_speeds = true;
  } else if (given.name == "--speed-label") {
    if (!is_speed_label(value)) {
      return "--speed-label needs up to " + std::to_string(kLongestSpeedLabel) +
             " printable ASCII characters other than @, not '" + value + "'";
    }
    options.speed_label = value;
  } else if (given.name == "--node-mark") {
    options.node_mark = true;
  }
  return {};
}

ReadOptions read_generator_options(const std::vector<std::string>& args) {
  CommandLine line = read_command_line(args, kListingOptions);
  ReadOptions read;
  for (const GivenOption& given : line.given) {
    read.error = take_listing_option(read.options, given);
    if (!read.error.empty()) return read;
  }
  read.others = std::move(line.others);
  read.error = std::move(line.error);
  return read;
}

int run_generator(Console& console, const CalendarDate& today, const GeneratorOptions& options) {
  return run_with_stop(console, kModule,
                       [&] { return make_display_file(console, today, options); });
}

GeneratorOutcome generate_quietly(const CalendarDate& today, const GeneratorOptions& options) {
  return generate_quietly_into(FileDescriptor(), today, options);
}

GeneratorOutcome generate_quietly_into(FileDescriptor display, const CalendarDate& today,
                                       const GeneratorOptions& options) {
  // A console on no file: its lines go nowhere and it never takes the terminal.
  Console silent(-1, false, false);
  try {
    make_display_file(silent, today, options, std::move(display));
    return {};
  } catch (const RunTimeStop& stop) {
    return stopped(silent, stop);
  } catch (const std::bad_alloc&) {
    return stopped(silent, RunTimeStop(kOutOfMemory, std::string(), ENOMEM));
  }
}

int run(int argc, char** argv) {
  open_closed_standard_streams();
  take_file_size_limit_as_write_error();
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ReadOptions read = read_generator_options(args);
  if (!read.error.empty()) return refuse_command_line(kHelp, read.error);
  if (!act_as_owner("bbstsc2", files_of(read.options))) return kStopExitCode;
  Console console = Console::for_standard_output();
  return run_generator(console, local_system_date(), read.options);
}

}  // namespace tsc::generator
