#pragma once
// The day's calls as the display file lists them: from one log in its order,
// or from several node logs merged by start time, with chosen callers left
// out. Memory holds one call per log, never the log.

#include <string>
#include <string_view>
#include <vector>

#include "generator/call_sink.h"
#include "generator/line_sink.h"
#include "shared/text_file.h"

namespace tsc::generator {

// A node log and the board node it is of.
struct NodeLog {
  ByteReader* bytes;
  int node;
};

// Hands every listed call of the run date to `out`, oldest first. The calls
// of several logs are merged by start time; for equal times the log given
// first comes first, and each log's own order is kept. A call without a user
// name is never listed, and neither is one of a `hidden` caller (compared as
// the row shows names: upper-cased, cut to the name's columns).
void list_day(const std::vector<NodeLog>& logs, std::string_view run_date,
              const std::vector<std::string>& hidden, CallSink& out);

// The caller rows of the day's calls in one log, in the order of the log: the
// pass the program, its tests and the fuzzer share.
void list_day_rows(ByteReader& log, std::string_view run_date, std::string_view local_mode,
                   LineSink& rows);

}  // namespace tsc::generator
