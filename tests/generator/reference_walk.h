#pragma once
// A second, plain opinion on what bbstsc2 writes: the whole run worked out
// from the log's bytes, the settings and the run date, one rule after another,
// with no buffers, no fast paths and nothing taken from the generator's own
// code. Slow and memory-hungry on purpose; tests compare the real program with
// it byte for byte.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tsc::generator::reference {

// One node log: the name it is given by (ACTIVITY.1, or a --log name) and its bytes.
struct LogFile {
  std::string name;
  std::string bytes;
};

struct WalkInput {
  // The logs in the order given. Without `named_logs` the one log is the
  // board's own ACTIVITY.1, read with no --log option.
  std::vector<LogFile> logs;
  bool named_logs = false;
  // The settings as BBSTSC.CFG hands them over.
  std::string local_mode = "OFF";
  std::string message_line;
  // The day whose calls are listed.
  int day = 5;
  int month = 3;
  int year = 1996;
  // How the generator is told that day: as its run's date, or by --day with
  // the date (the run on another day), or by --day yesterday (the run on the
  // day after). The listing is the same.
  enum class DayGiven { run_date, day_option, yesterday };
  DayGiven day_given = DayGiven::run_date;
  // The listing options.
  std::optional<std::size_t> last;
  std::vector<std::string> hidden;  // names or shell patterns
  std::optional<int> collapse;      // minutes
  bool json = false;
  bool all_speeds = false;
  std::string speed_label;
  bool node_mark = false;
};

struct WalkOutput {
  std::string callers;  // CALLERS.BBS, whole
  std::string json;     // the JSON Lines file, whole; empty without --json
};

// The lines between the display file's two fixed blocks, and the JSON lines,
// each without its line end.
struct WalkLines {
  std::vector<std::string> rows;
  std::vector<std::string> json;  // empty without --json
};

// The run date as the log writes dates: MM/DD/YY.
std::string run_date_of(const WalkInput& input);

// The caller rows and JSON lines of a run on `input`.
WalkLines reference_lines(const WalkInput& input);

// The display file and the JSON lines that a run on `input` writes.
WalkOutput reference_walk(const WalkInput& input);

}  // namespace tsc::generator::reference
