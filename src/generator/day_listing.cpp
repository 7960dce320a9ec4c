#include "generator/day_listing.h"

#include <algorithm>
#include <memory>

#include "generator/caller_row.h"
#include "generator/log_pass.h"

namespace tsc::generator {
namespace {

class Selection {
 public:
  explicit Selection(const std::vector<std::string>& hidden) {
    for (const std::string& name : hidden) hidden_.push_back(shown_user_name(name));
  }
  bool lists(const CallRecord& call) const {
    if (call.user_name == kNoUserName) return false;
    if (hidden_.empty()) return true;
    const std::string shown = shown_user_name(call.user_name);
    return std::find(hidden_.begin(), hidden_.end(), shown) == hidden_.end();
  }

 private:
  std::vector<std::string> hidden_;
};

// The log whose next call starts first; the first such log on equal times.
std::size_t earliest(const std::vector<const CallRecord*>& heads) {
  std::size_t pick = heads.size();
  for (std::size_t i = 0; i < heads.size(); ++i) {
    if (heads[i] == nullptr) continue;
    if (pick == heads.size() || heads[i]->start_minute < heads[pick]->start_minute) pick = i;
  }
  return pick;
}

}  // namespace

void list_day(const std::vector<NodeLog>& logs, std::string_view run_date,
              const std::vector<std::string>& hidden, CallSink& out) {
  std::vector<std::unique_ptr<CallStream>> streams;
  std::vector<const CallRecord*> heads;
  for (const NodeLog& log : logs) {
    streams.push_back(std::make_unique<CallStream>(*log.bytes, run_date));
    heads.push_back(streams.back()->next());
  }
  const Selection selection(hidden);
  for (std::size_t pick; (pick = earliest(heads)) < heads.size();) {
    const CallRecord& call = *heads[pick];
    const int node = logs[pick].node;
    if (selection.lists(call)) out.take(call, node);
    heads[pick] = streams[pick]->next();
  }
}

void list_day_rows(ByteReader& log, std::string_view run_date, std::string_view local_mode,
                   LineSink& rows) {
  CallerRowWriter writer(rows, local_mode);
  list_day({{&log, 1}}, run_date, {}, writer);
}

}  // namespace tsc::generator
