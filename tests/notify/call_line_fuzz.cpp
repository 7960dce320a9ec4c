// Any bytes as one line of the bridge's JSON file, and as the whole file.
// The line reader takes exactly the flat objects a strict JSON reader of the
// fuzzer's own takes (with a "time" and a "user" string and a whole "node"),
// and of each call it takes, every webhook body is valid JSON without a raw
// control byte, a chat's text is one plain line whose markup is the
// message's own, the journal's summary is one plain line and the command's
// environment one plain variable a name. Read as a file, the calls' keys
// tell them apart, and the state that queues them all reads back as it was
// written.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "call_output_checks.h"
#include "notify/calls_file.h"
#include "notify/notify_state.h"

namespace {

using tsc::notify::fuzz::Json;
using tsc::notify::fuzz::require;

// Whether the strict reader's value is a call as the line reader wants one.
bool is_call(const Json& object) {
  if (object.kind != Json::object) return false;
  std::set<std::string> keys;
  bool time = false, user = false, node = false;
  for (std::size_t i = 0; i < object.keys.size(); ++i) {
    const std::string& key = object.keys[i];
    const Json& value = object.items[i];
    if (!keys.insert(key).second) return false;
    if (value.kind == Json::object || value.kind == Json::array) return false;
    if (key == "time") time = value.kind == Json::string;
    if (key == "user") user = value.kind == Json::string;
    if (key == "node") {
      node = value.kind == Json::number && !value.text.empty() && value.text.size() <= 9 &&
             value.text.find_first_not_of("0123456789") == std::string::npos;
    }
  }
  return time && user && node;
}

void check_line(std::string_view line) {
  tsc::notify::CallObject call;
  const bool taken = tsc::notify::read_call(line, call).empty();
  Json parsed;
  const bool strict = tsc::notify::fuzz::StrictJson(line).read_whole(parsed) && is_call(parsed);
  require(taken == strict);
  if (taken) tsc::notify::fuzz::require_sound_outputs(call);
}

void check_file(std::string_view bytes) {
  const tsc::notify::CallsFile file = tsc::notify::read_calls(bytes, "2025-03-06");
  std::set<std::string> keys;
  for (const tsc::notify::ListedCall& c : file.calls) {
    tsc::notify::fuzz::require_sound_outputs(c.call);
    if (c.call.field("seq") == nullptr) require(keys.insert(c.key).second);
  }
  tsc::notify::NotifyState state;
  tsc::notify::TakeRules rules;
  rules.targets[0] = rules.targets[1] = true;
  rules.from_start = true;
  tsc::notify::take_calls(state, file, rules);
  const std::string written = tsc::notify::state_bytes(state);
  tsc::notify::NotifyState back;
  require(tsc::notify::read_state(written, back).empty());
  require(tsc::notify::state_bytes(back) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_line(bytes);
  check_file(bytes);
  return 0;
}
