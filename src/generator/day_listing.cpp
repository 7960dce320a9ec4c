#include "generator/day_listing.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "generator/call_json.h"

namespace tsc::generator {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// A kept call: its source and its plain fields as their bytes, then its texts,
// each after its length in one byte (every text a row shows is far shorter
// than 256 bytes).
void put_text(std::string& out, std::string_view text) {
  text = text.substr(0, 255);
  out.push_back(static_cast<char>(text.size()));
  out += text;
}

std::string_view take_text(const char*& at) {
  const std::size_t size = static_cast<unsigned char>(*at);
  std::string_view text(at + 1, size);
  at += 1 + size;
  return text;
}

template <typename T>
void put_plain(std::string& out, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
void take_plain(const char*& at, T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
}

// The bindings below name every field of CallRecord: a field added to the
// record stops the build here until it is packed and unpacked as well (or
// said here to need no room).
void pack_call(std::string& out, const CallRecord& call, const CallSource& source) {
  const auto& [in_call, start_time, start_minute, user_name, place, speed_cell, logged_speed, mark,
               counts, letters] = call;
  // A listed call is always open, and once it is listed its start minute has
  // done its work (the merge by start time, the folding of --collapse).
  (void)in_call;
  (void)start_minute;
  out.clear();
  put_plain(out, source);
  put_plain(out, counts);
  put_plain(out, letters);
  put_text(out, start_time);
  // Only the columns the row shows of a long name are kept.
  put_text(out, user_name_cut(user_name));
  put_text(out, place);
  put_text(out, speed_cell);
  put_text(out, logged_speed);
  put_text(out, mark);
}

// Unpacks the call at `at`; returns where the next one starts.
const char* unpack_call(const char* at, CallRecord& call, CallSource& source) {
  auto& [in_call, start_time, start_minute, user_name, place, speed_cell, logged_speed, mark,
         counts, letters] = call;
  in_call = true;
  start_minute = 0;
  take_plain(at, source);
  take_plain(at, counts);
  take_plain(at, letters);
  start_time.assign(take_text(at));
  user_name.assign(take_text(at));
  place.assign(take_text(at));
  speed_cell.assign(take_text(at));
  logged_speed.assign(take_text(at));
  mark.assign(take_text(at));
  return at;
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

void KeptCalls::push(const CallRecord& call, const CallSource& source) {
  if (limit_ == 0) return;
  pack_call(packed_, call, source);
  if (blocks_.empty() || kBlockSize - blocks_.back().used < packed_.size()) {
    Block block;
    block.bytes.reset(new char[kBlockSize]);
    blocks_.push_back(std::move(block));
  }
  Block& last = blocks_.back();
  std::memcpy(last.bytes.get() + last.used, packed_.data(), packed_.size());
  last.used += packed_.size();
  if (++count_ > limit_) drop_oldest();
}

void KeptCalls::drop_oldest() {
  CallRecord call;
  CallSource source;
  pop(call, source);
}

bool KeptCalls::pop(CallRecord& call, CallSource& source) {
  if (count_ == 0) return false;
  if (front_ == blocks_.front().used) {
    blocks_.pop_front();
    front_ = 0;
  }
  const char* start = blocks_.front().bytes.get() + front_;
  front_ += static_cast<std::size_t>(unpack_call(start, call, source) - start);
  --count_;
  return true;
}

namespace {

// The end of the listing: each call's row on the display and, when asked
// for, its JSON line.
class RowWriter {
 public:
  RowWriter(const ListingSettings& settings, LineSink& display, LineSink* json)
      : row_(settings.row), display_(display), json_(json) {
    if (json_ != nullptr) day_.emplace(settings.day);
  }

  void write(const CallRecord& call, const CallSource& source) {
    // Where the row shows the call's texts matters only to the JSON line.
    ShownTexts shown;
    display_.write_line(put_caller_row(call, row_, room_, json_ != nullptr ? &shown : nullptr));
    if (json_ == nullptr) return;
    char line[kLongestCallJson];
    const char* end = put_call_json(line, call, source, shown, *day_);
    json_->write_line(std::string_view(line, static_cast<std::size_t>(end - line)));
  }

 private:
  const RowSettings& row_;
  LineSink& display_;
  LineSink* json_;
  std::optional<JsonDay> day_;
  std::string room_;
};

// The listed calls in their order, up to the rows: with --last kept back
// until the logs end, so that only those written get a row built.
class ListedCalls {
 public:
  ListedCalls(const ListingSettings& settings, LineSink& display, LineSink* json)
      : writer_(settings, display, json) {
    if (settings.last) kept_.emplace(*settings.last);
  }

  void take(const CallRecord& call, const CallSource& source) {
    if (kept_) {
      kept_->push(call, source);
    } else {
      writer_.write(call, source);
    }
  }

  // Writes the calls kept for --last.
  void finish() {
    if (!kept_) return;
    CallRecord call;
    CallSource source;
    while (kept_->pop(call, source)) writer_.write(call, source);
  }

 private:
  RowWriter writer_;
  std::optional<KeptCalls> kept_;
};

}  // namespace

void list_day(const std::vector<NodeLog>& logs, const ListingSettings& settings, LineSink& display,
              LineSink* json) {
  const std::string run_date = run_date_text(settings.day);
  std::vector<std::unique_ptr<CallStream>> streams;
  std::vector<const CallRecord*> heads;
  for (const NodeLog& log : logs) {
    streams.push_back(std::make_unique<CallStream>(*log.bytes, run_date));
    heads.push_back(streams.back()->next());
  }
  const Selection selection(settings.hidden);
  ListedCalls listed(settings, display, json);
  for (std::size_t pick; (pick = earliest(heads)) < heads.size();) {
    const CallRecord& call = *heads[pick];
    if (selection.lists(call))
      listed.take(call, {.seq = streams[pick]->seq(), .node = logs[pick].node, .calls = 1});
    heads[pick] = streams[pick]->next();
  }
  listed.finish();
}

}  // namespace tsc::generator
