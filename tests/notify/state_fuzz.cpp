// Any bytes as tsc-notify's state file: the reader takes them or says what is
// wrong, and a state it takes is written back to bytes that read back to the
// same state; every call queued in it makes sound bodies, summaries and
// environments; and a reading of the JSON file taken into it leaves a state
// that reads back too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "call_output_checks.h"
#include "notify/calls_file.h"
#include "notify/notify_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tsc::notify::fuzz::require;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tsc::notify::NotifyState state;
  const std::string problem = tsc::notify::read_state(bytes, state);
  if (!problem.empty()) return 0;
  const auto round_trip = [](const tsc::notify::NotifyState& s) {
    const std::string written = tsc::notify::state_bytes(s);
    tsc::notify::NotifyState back;
    require(tsc::notify::read_state(written, back).empty());
    require(tsc::notify::state_bytes(back) == written);
  };
  round_trip(state);
  for (tsc::notify::Target t : tsc::notify::kTargets) {
    for (const tsc::notify::QueuedCall& q : state.queue(t)) {
      tsc::notify::fuzz::require_sound_outputs(q.call);
    }
  }
  const tsc::notify::CallsFile file = tsc::notify::read_calls(
      "{\"time\":\"14:05\",\"user\":\"JOHN SMITH\",\"node\":1,\"date\":\"2025-03-06\"}\n"
      "{\"time\":\"14:05\",\"user\":\"JOHN SMITH\",\"node\":1,\"seq\":2}\n",
      "2025-03-07");
  tsc::notify::TakeRules rules;
  rules.targets[0] = true;
  tsc::notify::take_calls(state, file, rules);
  round_trip(state);
  return 0;
}
