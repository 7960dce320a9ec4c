#pragma once
// What becomes of each listed call in a run with options: its caller row for
// the display file and, when asked for, its JSON line; with --last, kept back
// until the logs end and only the last N written.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "generator/call_sink.h"
#include "generator/kept_rows.h"
#include "generator/line_sink.h"

namespace tsc::generator {

class CallOutputs final : public CallSink {
 public:
  // `json` may be null: no JSON lines.
  CallOutputs(LineSink& display, LineSink* json, std::string_view local_mode,
              std::optional<std::size_t> last);
  void take(const CallRecord& call, int node) override;
  // Writes the calls kept for --last; the lines of the others are written already.
  void finish();

 private:
  void write(std::string_view row, std::string_view json);

  LineSink& display_;
  LineSink* json_;
  std::string local_mode_;
  std::optional<KeptRows> kept_;
  std::string row_;
  std::string json_line_;
};

}  // namespace tsc::generator
