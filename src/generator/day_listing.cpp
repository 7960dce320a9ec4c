#include "generator/day_listing.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "generator/call_json.h"

namespace tsc::generator {
namespace {

// A packed call never straddles two blocks. With 4-byte numbers the largest takes 19 + 6 * 256 =
// 1555 bytes, so it fits any empty block.
constexpr std::size_t kBlockSize = 64 * 1024;

// A kept call: its source and its plain fields as their bytes, then its texts,
// each after its length in one byte (every text a row shows is far shorter
// than 256 bytes).
void put_text(std::string& out, std::string_view text) {
  // Keeps the size within its one byte: 300 would be stored as 44, and every later field would be
  // read from the wrong place.
  text = text.substr(0, 255);
  out.push_back(static_cast<char>(text.size()));
  out += text;
}

std::string_view take_text(const char*& at) {
  // Read as unsigned, since a signed char would turn a length of 200 into a huge size.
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

// A --hide pattern, made ready once: upper-cased as the row shows names,
// and whether it is a plain name.
struct HidePattern {
  bool plain;
  std::string text;
};

bool is_plain_name(std::string_view pattern) {
  return pattern.find_first_of("*?[") == std::string_view::npos;
}

HidePattern hide_pattern(std::string_view pattern) {
  if (is_plain_name(pattern)) return {true, shown_user_name(pattern)};
  return {false, shown_caller_text(pattern)};
}

// The end of the set whose first byte is at `from` (just after its "["): the
// place of its "]", or npos when there is none. A "]" first (after a "!" or
// "^") is a byte of the set.
std::size_t set_end(std::string_view pattern, std::size_t from) {
  std::size_t at = from;
  if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) ++at;
  if (at < pattern.size() && pattern[at] == ']') ++at;
  return pattern.find(']', at);
}

// Whether `c` is one of the set written between "[" and "]".
bool in_set(std::string_view set, unsigned char c) {
  bool none_of = false;
  std::size_t at = 0;
  if (!set.empty() && (set[0] == '!' || set[0] == '^')) {
    none_of = true;
    at = 1;
  }
  bool found = false;
  for (; at < set.size(); ++at) {
    const unsigned char low = static_cast<unsigned char>(set[at]);
    if (at + 2 < set.size() && set[at + 1] == '-') {
      const unsigned char high = static_cast<unsigned char>(set[at + 2]);
      if (low <= c && c <= high) found = true;
      at += 2;
    } else if (c == low) {
      found = true;
    }
  }
  return found != none_of;
}

// A shell pattern against a whole text, byte by byte. A "*" remembers where
// it stood: when a later byte does not match, the "*" takes one byte more.
bool glob_matches(std::string_view pattern, std::string_view text) {
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t p = 0, t = 0;
  std::size_t after_star = kNone, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      after_star = ++p;
      star_text = t;
      continue;
    }
    if (p < pattern.size()) {
      const char c = pattern[p];
      const std::size_t end = c == '[' ? set_end(pattern, p + 1) : kNone;
      bool matched = false;
      std::size_t next = p + 1;
      if (c == '?') {
        matched = true;
      } else if (end != kNone) {
        matched = in_set(pattern.substr(p + 1, end - p - 1), static_cast<unsigned char>(text[t]));
        next = end + 1;
      } else {
        matched = c == text[t];
      }
      if (matched) {
        p = next;
        ++t;
        continue;
      }
    }
    if (after_star == kNone) return false;
    p = after_star;
    t = ++star_text;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool matches(const HidePattern& pattern, std::string_view name) {
  return pattern.plain ? name == pattern.text : glob_matches(pattern.text, name);
}

// Which calls are listed: those with a user name, of a caller not hidden.
class Selection {
 public:
  explicit Selection(const std::vector<std::string>& hidden) {
    for (const std::string& pattern : hidden) hidden_.push_back(hide_pattern(pattern));
  }
  bool lists(const CallRecord& call) const {
    if (call.user_name == kNoUserName) return false;
    if (hidden_.empty()) return true;
    const std::string shown = shown_user_name(call.user_name);
    for (const HidePattern& pattern : hidden_) {
      if (matches(pattern, shown)) return false;
    }
    return true;
  }

 private:
  std::vector<HidePattern> hidden_;
};

// The log whose next call starts first; the first such log on equal times.
std::size_t earliest(const std::vector<const CallRecord*>& heads) {
  // heads.size() stands for "no pick yet", and is returned when every log has ended.
  std::size_t pick = heads.size();
  for (std::size_t i = 0; i < heads.size(); ++i) {
    if (heads[i] == nullptr) continue;
    // The strict comparison settles ties: for heads at 600, 540 and 540 the pick moves to the
    // second and stays there.
    if (pick == heads.size() || heads[i]->start_minute < heads[pick]->start_minute) pick = i;
  }
  return pick;
}

}  // namespace

bool hide_pattern_matches(std::string_view pattern, std::string_view name) {
  return matches(hide_pattern(pattern), name);
}

int node_number(std::string_view log_name, std::size_t place) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  std::string_view file = log_name.substr(log_name.rfind('/') + 1);
  std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view digits = file.substr(dot + 1);
    int node = 0;
    const char* end = digits.data() + digits.size();
    std::from_chars_result r = std::from_chars(digits.data(), end, node);
    // The number must fill the whole ending: "ACTIVITY.3" gives 3, while "ACTIVITY.3a" and
    // "ACTIVITY.-1" fall back to the place.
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
  RowWriter(const ListingSettings& settings, bool several_logs, LineSink& display, LineSink* json)
      : row_(settings.row), display_(display), json_(json) {
    // A list from one log has no nodes to tell apart.
    row_.node_mark = row_.node_mark && several_logs;
    if (json_ != nullptr) day_.emplace(settings.day, settings.collapse.has_value());
  }

  void write(const CallRecord& call, const CallSource& source) {
    // Where the row shows the call's texts matters only to the JSON line.
    ShownTexts shown;
    display_.write_line(
        put_caller_row(call, row_, source.node, room_, json_ != nullptr ? &shown : nullptr));
    if (json_ == nullptr) return;
    char line[kLongestCallJson];
    const char* end = put_call_json(line, call, source, shown, *day_);
    json_->write_line(std::string_view(line, static_cast<std::size_t>(end - line)));
  }

 private:
  RowSettings row_;
  LineSink& display_;
  LineSink* json_;
  std::optional<JsonDay> day_;
  std::string room_;
};

// The rows in their order, up to the display: with --last kept back until
// the logs end, so that only those written get a row built.
class LastRows {
 public:
  LastRows(const ListingSettings& settings, RowWriter& writer) : writer_(writer) {
    if (settings.last) kept_.emplace(*settings.last);
  }

  void take(const CallRecord& call, const CallSource& source) {
    if (kept_) {
      kept_->push(call, source);
    } else {
      writer_.write(call, source);
    }
  }

  // Writes the rows kept for --last.
  void finish() {
    if (!kept_) return;
    CallRecord call;
    CallSource source;
    while (kept_->pop(call, source)) writer_.write(call, source);
  }

 private:
  RowWriter& writer_;
  std::optional<KeptCalls> kept_;
};

// --collapse MINUTES: a caller's calls that follow one another closely are
// folded into one row. The rows are made in the listed order, each from the
// call that opens it:
//   - a call folds into its caller's last row (the same name as the row
//     shows it) when that row is still open and the call starts no later
//     than MINUTES after the row's end, the end of its last call (start
//     minute and minutes);
//   - a row stays open until a listed call starts later than that, or until
//     a listed call starts earlier than the one listed before it (a log out
//     of time order): such a call closes every row;
//   - a folded row keeps its first call's start, name, place, speed, node
//     and seq; adds the minutes, messages and downloads; has a letter C or
//     P when any of its calls has it, the new-user mark when any has it,
//     and the last call's end letter; and counts its calls.
// A row goes on once it and every row before it are closed, so only the
// rows of the last MINUTES or so (and those behind a long call) are held.
class CallFolding {
 public:
  CallFolding(int minutes, LastRows& out) : minutes_(static_cast<float>(minutes)), out_(out) {}

  void take(const CallRecord& call, const CallSource& source) {
    const float start = call.start_minute;
    if (any_listed_ && start < last_start_) {
      close_all();
    } else {
      pass_closed(start);
    }
    any_listed_ = true;
    last_start_ = start;
    if (Row* row = open_row_of(call.user_name, start)) {
      fold(*row, call);
      return;
    }
    Row& row = new_row();
    row.call = call;
    row.source = source;
    row.end = start + call.counts.minutes;
    if (index_active_) index_[shown_user_name(call.user_name)] = serial_of_back();
  }

  // Writes the rows still held.
  void finish() { close_all(); }

 private:
  struct Row {
    CallRecord call;
    CallSource source;
    float end = 0;
  };

  // Up to this many rows held, a caller's row is found by looking at each;
  // beyond it, by the index of names.
  static constexpr std::size_t kRowsLookedThrough = 32;

  bool open_at(const Row& row, float start) const { return start <= row.end + minutes_; }

  void fold(Row& row, const CallRecord& call) {
    CallRecord& folded = row.call;
    folded.counts.minutes += call.counts.minutes;
    folded.counts.messages += call.counts.messages;
    folded.counts.downloads += call.counts.downloads;
    if (call.letters.comment_flag == 'C') folded.letters.comment_flag = 'C';
    if (call.letters.paged_flag == 'P') folded.letters.paged_flag = 'P';
    folded.letters.end_flag = call.letters.end_flag;
    if (call.mark == kNewUserMark) folded.mark.assign(kNewUserMark);
    row.end = call.start_minute + call.counts.minutes;
    ++row.source.calls;
  }

  // The caller's last row, when it is held and still open at `start`.
  Row* open_row_of(std::string_view user_name, float start) {
    Row* found = nullptr;
    if (index_active_) {
      const auto at = index_.find(shown_user_name(user_name));
      if (at != index_.end() && at->second >= passed_) found = &held(at->second - passed_);
    } else {
      for (std::size_t i = held_; i-- > 0;) {
        if (same_shown_name(held(i).call.user_name, user_name)) {
          found = &held(i);
          break;
        }
      }
    }
    return found != nullptr && open_at(*found, start) ? found : nullptr;
  }

  // The rows held, oldest first, in a ring whose slots keep their room.
  Row& held(std::size_t i) {
    const std::size_t at = first_ + i;
    return slots_[at < slots_.size() ? at : at - slots_.size()];
  }
  std::uint64_t serial_of_back() const { return passed_ + held_ - 1; }

  Row& new_row() {
    if (held_ == slots_.size()) {
      // The ring is full: lay it out from its oldest row and add a slot.
      std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(first_),
                  slots_.end());
      first_ = 0;
      slots_.emplace_back();
    }
    ++held_;
    // Many rows held: their names go into the index, which is made anew from
    // the rows held whenever it has grown far past them.
    if (held_ > kRowsLookedThrough &&
        (!index_active_ || index_.size() > 2 * held_ + kRowsLookedThrough)) {
      index_active_ = true;
      index_.clear();
      for (std::size_t i = 0; i + 1 < held_; ++i) {
        index_[shown_user_name(held(i).call.user_name)] = passed_ + i;
      }
    }
    return held(held_ - 1);
  }

  void pass_front() {
    out_.take(held(0).call, held(0).source);
    if (++first_ == slots_.size()) first_ = 0;
    --held_;
    ++passed_;
    if (held_ == 0 && index_active_) {
      index_active_ = false;
      index_.clear();
    }
  }

  // Passes on the oldest rows while they are closed at `start`.
  void pass_closed(float start) {
    while (held_ > 0 && !open_at(held(0), start)) pass_front();
  }

  void close_all() {
    while (held_ > 0) pass_front();
  }

  float minutes_;
  LastRows& out_;
  bool any_listed_ = false;
  float last_start_ = 0;
  std::vector<Row> slots_;
  std::size_t first_ = 0;      // the slot of the oldest row held
  std::size_t held_ = 0;       // how many rows are held
  std::uint64_t passed_ = 0;   // how many rows have gone on: the serial of the oldest held
  bool index_active_ = false;  // many rows held: found by name in the index
  std::unordered_map<std::string, std::uint64_t> index_;  // a caller's last row, by serial
};

// The listed calls into rows: folded first when asked, then the last ones.
class RowMaking {
 public:
  RowMaking(const ListingSettings& settings, RowWriter& writer) : last_(settings, writer) {
    if (settings.collapse) folding_.emplace(*settings.collapse, last_);
  }

  void take(const CallRecord& call, const CallSource& source) {
    if (folding_) {
      folding_->take(call, source);
    } else {
      last_.take(call, source);
    }
  }

  void finish() {
    if (folding_) folding_->finish();
    last_.finish();
  }

 private:
  LastRows last_;
  std::optional<CallFolding> folding_;
};

void count_call(DayTally& tally, std::size_t log, const CallRecord& call) {
  ++tally.calls;
  ++tally.nodes[log].calls;
  tally.any_call = true;
  tally.last_time.assign(call.start_time);
  tally.last_user.assign(call.user_name);
  tally.last_node = tally.nodes[log].node;
}

}  // namespace

void list_day(const std::vector<NodeLog>& logs, const ListingSettings& settings, LineSink& display,
              LineSink* json, DayTally* tally) {
  const std::string run_date = run_date_text(settings.day);
  std::vector<std::unique_ptr<CallStream>> streams;
  std::vector<const CallRecord*> heads;
  for (const NodeLog& log : logs) {
    streams.push_back(std::make_unique<CallStream>(*log.bytes, run_date));
    heads.push_back(streams.back()->next());
  }
  if (tally != nullptr) {
    *tally = DayTally();
    for (const NodeLog& log : logs) tally->nodes.push_back({log.node, 0});
  }
  const Selection selection(settings.hidden);
  RowWriter writer(settings, logs.size() > 1, display, json);
  RowMaking rows(settings, writer);
  for (std::size_t pick; (pick = earliest(heads)) < heads.size();) {
    const CallRecord& call = *heads[pick];
    if (selection.lists(call)) {
      const int node = logs[pick].node;
      if (tally != nullptr) count_call(*tally, pick, call);
      rows.take(call, {.seq = streams[pick]->seq(), .node = node, .calls = 1});
    }
    heads[pick] = streams[pick]->next();
  }
  rows.finish();
  if (tally != nullptr) {
    for (const NodeLog& log : logs) tally->log_bytes += log.bytes->position();
  }
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (logs[i].calls_of_day != nullptr) *logs[i].calls_of_day = streams[i]->seq();
  }
}

}  // namespace tsc::generator
