#pragma once
// The day's calls as the display file lists them: from one log in its order,
// or from several node logs merged by start time, with chosen callers left
// out. Each listed call becomes its caller row and, when asked for, its JSON
// line; with --last only the last N are written, once the logs end. Memory
// holds one call per log and the last N calls, never the log.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/call_parser.h"
#include "generator/caller_row.h"
#include "generator/run_date.h"
#include "shared/text_file.h"

namespace tsc::generator {

// Where lines go: the display file or the JSON file in a run, memory in tests
// and in the fuzzer.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // One whole line, given without its line end.
  virtual void write_line(std::string_view line) = 0;
};

// A node log and the board node it is of.
struct NodeLog {
  ByteReader* bytes;
  int node;
  // Where the number of the log's calls of the day is left, listed or not,
  // when not null: for a piece of a log, whose calls' places (seq) the
  // pieces before go on counting (piece_listing.h).
  std::uint64_t* calls_of_day = nullptr;
};

// Which board node a log is of, the board keeping one ACTIVITY.n per node:
// the number after the last dot of the log's file name (ACTIVITY.3 is node
// 3); for a name without one, the log's place among the logs given, from 1.
int node_number(std::string_view log_name, std::size_t place);

// How a run lists the day's calls: the day, the callers left out, repeat
// calls folded, how many of the last calls are written, and how each row
// shows its call.
struct ListingSettings {
  CalendarDate day;                 // the listed day
  std::vector<std::string> hidden;  // --hide PATTERN, as given
  std::optional<int> collapse;      // --collapse MINUTES
  std::optional<std::size_t> last;  // --last N
  RowSettings row;                  // its node mark shows only for several logs
};

// Whether a --hide pattern takes a caller whose name the row shows as
// `name`. A pattern without *, ? or [ is a name, compared as the row shows
// names (upper-cased, cut to the name's columns, blanks at its end dropped),
// as --hide always compared. Otherwise it is a shell pattern, upper-cased and
// matched against the whole name as the row shows it: * any run of
// characters, ? any one, [...] one of a set (ranges as A-Z, ! or ^ first for
// none of them; a ] first is one of the set), any other byte itself; a [
// without its ] is itself.
bool hide_pattern_matches(std::string_view pattern, std::string_view name);

// What a run's listing saw, for the status file: the calls it takes (hidden
// callers left out, before --collapse and --last), those of each log, the
// last of them, and the bytes read of the logs.
struct DayTally {
  struct NodeCalls {
    int node;
    std::size_t calls;
  };
  std::size_t calls = 0;
  std::vector<NodeCalls> nodes;  // one for each log, in the order given
  bool any_call = false;
  std::string last_time;  // the last call's start time and user name as the log has them
  std::string last_user;
  int last_node = 0;
  std::uint64_t log_bytes = 0;
};

// The last N listed calls of a run, kept as their records until the logs
// end, so that only the calls that are written get a row and a JSON line
// built. The records are packed one after another in blocks of 64 KiB, so
// what is kept costs little more than the texts they hold, and the oldest
// give their room back.
class KeptCalls {
 public:
  explicit KeptCalls(std::size_t limit) : limit_(limit) {}

  // Keeps one call; beyond the limit the oldest goes.
  void push(const CallRecord& call, const CallSource& source);
  std::size_t size() const { return count_; }

  // The oldest kept call into `call` and `source`; false when none is left.
  bool pop(CallRecord& call, CallSource& source);

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
  };
  void drop_oldest();

  std::size_t limit_;
  std::size_t count_ = 0;
  std::deque<Block> blocks_;
  std::size_t front_ = 0;  // where the oldest call starts in the first block
  std::string packed_;
};

// Writes every listed call of the day to `display` as its caller row and,
// when `json` is not null, as its JSON line, oldest first; with `tally`,
// counts what it lists there. The calls of several logs are merged by start
// time; for equal times the log given first comes first, and each log's own
// order is kept. Then, in this order:
//   - a call without a user name is never listed, and neither is one of a
//     hidden caller (hide_pattern_matches);
//   - with --collapse, a caller's calls that follow one another closely
//     are folded into one row (CallFolding, in day_listing.cpp);
//   - with --last, only the last N rows are written, once the logs end.
// The node mark shows only when there are several logs.
void list_day(const std::vector<NodeLog>& logs, const ListingSettings& settings, LineSink& display,
              LineSink* json, DayTally* tally = nullptr);

}  // namespace tsc::generator
