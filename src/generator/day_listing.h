#pragma once
// The day's calls as the display file lists them: from one log in its order,
// or from several node logs merged by start time, with chosen callers left
// out. Each listed call becomes its caller row and, when asked for, its JSON
// line; with --last only the last N are written, once the logs end. Memory
// holds one call per log and the last N calls, never the log.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/call_parser.h"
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
};

// Which board node a log is of, the board keeping one ACTIVITY.n per node:
// the number after the last dot of the log's file name (ACTIVITY.3 is node
// 3); for a name without one, the log's place among the logs given, from 1.
int node_number(std::string_view log_name, std::size_t place);

// The last N listed calls of a run, kept as their records until the logs
// end, so that only the calls that are written get a row and a JSON line
// built. The records are packed one after another in blocks of 64 KiB, so
// what is kept costs little more than the texts they hold, and the oldest
// give their room back.
class KeptCalls {
 public:
  explicit KeptCalls(std::size_t limit) : limit_(limit) {}

  // Keeps one call; beyond the limit the oldest goes.
  void push(const CallRecord& call, int node);
  std::size_t size() const { return count_; }

  // The oldest kept call into `call` (the fields a row and a JSON line show)
  // and `node`; false when none is left.
  bool pop(CallRecord& call, int& node);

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

// What becomes of each listed call: its caller row on the display, its JSON
// line when asked for, and with --last both built once the logs end, for the
// calls that are written.
class CallOutputs {
 public:
  // `json` may be null: no JSON lines. `local_mode` is the configuration's
  // SysOp Local Mode; `every_speed` shows speeds the board's table does not
  // know.
  CallOutputs(LineSink& display, LineSink* json, std::string_view local_mode,
              std::optional<std::size_t> last, bool every_speed = false);
  CallOutputs(const CallOutputs&) = delete;
  CallOutputs& operator=(const CallOutputs&) = delete;

  // One listed call, oldest first, from the log of board node `node`.
  void take(const CallRecord& call, int node);
  // Writes the calls kept for --last; the lines of the others are written already.
  void finish();

 private:
  void write(const CallRecord& call, int node);

  LineSink& display_;
  LineSink* json_;
  std::string local_mode_;
  bool every_speed_;
  std::optional<KeptCalls> kept_;
  std::string row_room_;
};

// Writes every listed call of the run date to `out`, oldest first, and then
// what `out` kept back. The calls of several logs are merged by start time;
// for equal times the log given first comes first, and each log's own order
// is kept. A call without a user name is never listed, and neither is one of
// a `hidden` caller (compared as the row shows names: upper-cased, cut to the
// name's columns).
void list_day(const std::vector<NodeLog>& logs, std::string_view run_date,
              const std::vector<std::string>& hidden, CallOutputs& out);

}  // namespace tsc::generator
