/*
 * Builds a display row and, if wanted, a JSON line for each call, then writes them at once or
 * holds them in kept_. With a last count, finish has to follow the final take, or nothing is
 * written.
 */
#include "generator/call_outputs.h"

#include "generator/call_json.h"
#include "generator/caller_row.h"

namespace tsc::generator {

CallOutputs::CallOutputs(LineSink& display, LineSink* json, std::string_view local_mode,
                         std::optional<std::size_t> last)
    : display_(display), json_(json), local_mode_(local_mode) {
  if (last) kept_.emplace(*last);
  row_.reserve(256);
}

void CallOutputs::take(const CallRecord& call, int node) {
  // A call that gives no row gets no JSON line and takes no place in kept_.
  if (!build_caller_row(call, local_mode_, row_)) return;
  if (json_ != nullptr) json_line_ = call_json(call, node);
  if (kept_) {
    kept_->push(row_, json_line_);
  } else {
    write(row_, json_line_);
  }
}

void CallOutputs::finish() {
  if (!kept_) return;
  std::string_view row, json;
  while (kept_->pop(row, json)) write(row, json);
}

void CallOutputs::write(std::string_view row, std::string_view json) {
  display_.write_line(row);
  if (json_ != nullptr) json_->write_line(json);
}

}  // namespace tsc::generator
