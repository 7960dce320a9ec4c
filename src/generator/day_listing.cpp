#include "generator/day_listing.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "generator/call_json.h"
#include "generator/caller_row.h"

namespace tsc::generator {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// Each line is stored after its length, in two bytes.
constexpr std::size_t kLengthBytes = 2;
constexpr std::size_t kLongestLine = 0xFFFF;

void put_line(char* at, std::string_view line) {
  at[0] = static_cast<char>(line.size() >> 8);
  at[1] = static_cast<char>(line.size() & 0xFF);
  std::memcpy(at + kLengthBytes, line.data(), line.size());
}

// Which calls are listed: those with a user name, of a caller not hidden.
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

int node_number(std::string_view log_name, std::size_t place) {
  std::string_view file = log_name.substr(log_name.rfind('/') + 1);
  std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view digits = file.substr(dot + 1);
    int node = 0;
    const char* end = digits.data() + digits.size();
    std::from_chars_result r = std::from_chars(digits.data(), end, node);
    if (!digits.empty() && r.ec == std::errc() && r.ptr == end && node >= 0) return node;
  }
  return static_cast<int>(place);
}

void KeptRows::push(std::string_view row, std::string_view json) {
  if (limit_ == 0) return;
  // A row and a JSON line stay far below this; a longer one is cut rather
  // than spill into the next call's room.
  row = row.substr(0, kLongestLine);
  json = json.substr(0, kLongestLine);
  std::size_t need = 2 * kLengthBytes + row.size() + json.size();
  if (blocks_.empty() || kBlockSize - blocks_.back().used < need) {
    Block block;
    block.bytes = std::make_unique<char[]>(need > kBlockSize ? need : kBlockSize);
    blocks_.push_back(std::move(block));
  }
  Block& last = blocks_.back();
  put_line(last.bytes.get() + last.used, row);
  put_line(last.bytes.get() + last.used + kLengthBytes + row.size(), json);
  last.used += need;
  if (++count_ > limit_) drop_oldest();
}

std::string_view KeptRows::take_line(std::size_t& at) {
  const char* bytes = blocks_.front().bytes.get() + at;
  std::size_t size = static_cast<std::size_t>(static_cast<unsigned char>(bytes[0])) << 8 |
                     static_cast<unsigned char>(bytes[1]);
  at += kLengthBytes + size;
  return std::string_view(bytes + kLengthBytes, size);
}

void KeptRows::drop_oldest() {
  std::string_view row, json;
  pop(row, json);
}

bool KeptRows::pop(std::string_view& row, std::string_view& json) {
  if (count_ == 0) return false;
  if (front_ == blocks_.front().used) {
    blocks_.pop_front();
    front_ = 0;
  }
  row = take_line(front_);
  json = take_line(front_);
  --count_;
  return true;
}

CallOutputs::CallOutputs(LineSink& display, LineSink* json, std::string_view local_mode,
                         std::optional<std::size_t> last)
    : display_(display), json_(json), local_mode_(local_mode) {
  if (last) kept_.emplace(*last);
  row_.reserve(256);
}

void CallOutputs::take(const CallRecord& call, int node) {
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

void list_day(const std::vector<NodeLog>& logs, std::string_view run_date,
              const std::vector<std::string>& hidden, CallOutputs& out) {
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
  out.finish();
}

}  // namespace tsc::generator
