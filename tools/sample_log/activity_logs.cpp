/*
 * Makes activity log text in two ways: by filling dates into a template, and by inventing calls
 * from a seeded random sequence until a wanted size is reached. For the invented log,
 * write_large_log picks a date for each call, and write_call turns further random draws into
 * lines. Those lines collect in a LogWriter, which passes them to the file in large pieces and
 * remembers whether a write fell short. One Random serves the whole log, so adding, removing or
 * reordering a draw changes everything written after it for the same seed.
 */
#include "sample_log/activity_logs.h"

#include <cstring>
#include <vector>

#include "generator/call_parser.h"

namespace tsc::sample_log {
namespace {

constexpr std::string_view kDate = "{DATE}";
constexpr std::string_view kYesterday = "{YESTERDAY}";

// Buffered text goes to the file once a finished line brings it to this size, 1 MiB.
constexpr std::size_t kChunk = 1 << 20;

constexpr std::string_view kNames[] = {
    "JOHN SMITH",   "Mary Jones",    "PETER NOLAN",  "SUSAN WEBB",  "DAVE MILLER",
    "Linda Carter", "ROBERT KING",   "MARK JOHNSON", "Amy Chen",    "NIGHT OWL",
    "TOM BAKER",    "ALICE MORGAN",  "FRANK CASTLE", "joe public",  "ELLEN RIPLEY",
    "SAM FISHER",   "CAROL DANVERS", "BRUCE WAYNE",  "GEORGE HILL", "Nancy Drew"};
constexpr std::string_view kPlaces[] = {
    "Anytown, OK",   "Springfield, IL", "Riverside, CA",  "Lakeview, OR",
    "Oak Ridge, TN", "Fairview, TX",    "Greenville, SC", "Portland, ME",
    "Midnight, MS",  "Salem, MA",       "Boulder, CO",    "Madison, WI",
    "Dayton, OH",    "Reno, NV",        "Columbus, GA",   "Franklin, KY"};
constexpr std::string_view kSpeeds[] = {"1200 bps",  "2400 bps",  "4800 bps", "9600 bps",
                                        "14400 bps", "28800 bps", "19200 bps"};
constexpr std::string_view kFiles[] = {"GAMES.ZIP",  "PKZ204G.EXE", "DOOM19S.ZIP", "WOLF3D.ZIP",
                                       "QMODEM.ZIP", "TETRIS.ZIP",  "SCORCH.ZIP",  "NEWS0396.TXT"};
constexpr std::string_view kOtherLines[] = {"Read messages in conference 1", "Entered door LORD",
                                            "Listed files in area 3", "Changed terminal settings",
                                            "Searched files for DOOM"};

// A small fast random number source (xorshift64*).
class Random {
 public:
  // A state of zero would stay zero through every shift and xor, so seed 0 is replaced by 1 and
  // gives the same sequence as seed 1.
  explicit Random(std::uint64_t seed) : state_(seed ? seed : 1) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
  }
  // Uses the upper 31 bits of the draw and gives 0 to n - 1; n must not be 0.
  unsigned below(unsigned n) { return static_cast<unsigned>((next() >> 33) % n); }
  // below(100) gives 0 to 99, so 0 percent never succeeds and 100 percent always does.
  bool chance(unsigned percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

template <std::size_t N>
std::string_view pick(Random& random, const std::string_view (&list)[N]) {
  return list[random.below(N)];
}

class LogWriter {
 public:
  // The size is tested at line ends, so the buffer runs past kChunk by part of a line; the extra
  // 4096 bytes take that up without a reallocation.
  explicit LogWriter(std::FILE* out) : out_(out) { buffer_.reserve(kChunk + 4096); }
  void text(std::string_view s) { buffer_.append(s); }
  // Keeps the last two digits and pads with a zero: 7 gives "07" and 123 gives "23".
  void two_digits(unsigned v) {
    buffer_.push_back(static_cast<char>('0' + v / 10 % 10));
    buffer_.push_back(static_cast<char>('0' + v % 10));
  }
  void end_line() {
    buffer_ += "\r\n";
    if (buffer_.size() >= kChunk) flush();
  }
  bool flush() {
    // A short write clears ok_ for good, so a later flush that succeeds cannot hide it. The size
    // must be added to written_ before the buffer is cleared.
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size())
      ok_ = false;
    written_ += buffer_.size();
    buffer_.clear();
    return ok_;
  }
  // Counts text still in the buffer too, so write_large_log can compare sizes after each call
  // without flushing.
  std::uint64_t bytes() const { return written_ + buffer_.size(); }
  bool ok() const { return ok_; }

 private:
  std::FILE* out_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  bool ok_ = true;
};

// The time of the line being written, moving on as the call goes on.
struct Clock {
  unsigned minute_of_day = 0;
  // Wraps at midnight: minute 1438 plus 5 gives 1443, which becomes 3, stamped 00:03.
  void pass(unsigned minutes) { minute_of_day = (minute_of_day + minutes) % 1440; }
};

void stamp(LogWriter& log, const Clock& clock) {
  log.two_digits(clock.minute_of_day / 60);
  log.text(":");
  log.two_digits(clock.minute_of_day % 60);
  log.text(" ");
}

// A date of some other day than the run date, MM/DD/YY.
std::string other_date(Random& random, std::string_view run_date) {
  for (;;) {
    char date[9];
    // Days stop at 28 so that the date exists in every month.
    unsigned month = 1 + random.below(12), day = 1 + random.below(28), year = random.below(100);
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", month, day, year);
    // Draws again on the rare match, one in 33,600 dates, so a call meant for another day is never
    // counted as one of the run date.
    if (run_date != date) return date;
  }
}

// Writes one call: the separator, the line with the caller and the date, up to six optional lines,
// and the line that ends it. The date stands in the opening line alone; the others carry just the
// time.
void write_call(LogWriter& log, Random& random, std::string_view date) {
  Clock clock{random.below(1440)};
  std::string_view name = pick(random, kNames);
  bool local = random.chance(3);
  log.text(generator::kSeparatorDashes);
  log.end_line();
  stamp(log, clock);
  if (local) {
    log.text("SYSOP [1] - Main console on locally ");
  } else {
    log.text(name);
    log.text(" [");
    log.two_digits(random.below(100));
    log.text("] - ");
    log.text(pick(random, kPlaces));
    log.text(" at ");
    log.text(pick(random, kSpeeds));
    log.text(" ");
  }
  log.text(date);
  log.end_line();
  if (random.chance(4)) {
    stamp(log, clock);
    log.text("New user added");
    log.end_line();
  }
  // The count is drawn once, giving 0 to 3 lines, and each moves the clock on by 0 to 5 minutes.
  for (unsigned lines = random.below(4); lines > 0; --lines) {
    clock.pass(random.below(6));
    stamp(log, clock);
    switch (random.below(4)) {
      case 0:
        log.text(name);
        log.text(" message left to ALL");
        break;
      case 1:
        log.text("File ");
        log.text(pick(random, kFiles));
        log.text(" downloaded");
        break;
      // Draws 2 and 3 both land here, so about half of these lines come from kOtherLines.
      default:
        log.text(pick(random, kOtherLines));
        break;
    }
    log.end_line();
  }
  if (random.chance(8)) {
    stamp(log, clock);
    log.text("Paged sysop");
    log.end_line();
  }
  if (random.chance(6)) {
    clock.pass(1);
    stamp(log, clock);
    log.text("Comment to sysop");
    log.end_line();
  }
  clock.pass(random.below(10));
  stamp(log, clock);
  unsigned end = random.below(100);
  // Of the 100 values, 0 to 9 drop the carrier, 10 to 13 exceed the time limit and the other 86
  // log off normally.
  log.text(end < 10 ? "DROPPING CARRIER" : end < 14 ? "Time limit EXCEEDED" : "Normal logoff");
  log.end_line();
}

}  // namespace

std::string fill_sample_template(std::string_view tmpl, std::string_view date,
                                 std::string_view yesterday) {
  std::string log;
  for (std::size_t i = 0; i < tmpl.size();) {
    // substr shortens itself near the end of the template, so a cut-off placeholder such as "{DA"
    // compares unequal and is copied as plain text.
    if (tmpl.substr(i, kDate.size()) == kDate) {
      log += date;
      i += kDate.size();
    } else if (tmpl.substr(i, kYesterday.size()) == kYesterday) {
      log += yesterday;
      i += kYesterday.size();
    } else if (tmpl[i] == '\n') {
      log += "\r\n";
      ++i;
    } else if (tmpl[i] == '\r') {
      ++i;  // a template saved with CR LF still gives one line end
    } else {
      log += tmpl[i++];
    }
  }
  return log;
}

bool write_large_log(std::FILE* out, const LargeLogRequest& request, LargeLogSummary* summary) {
  LogWriter log(out);
  Random random(request.seed);
  LargeLogSummary counts;
  // Sizes are compared between calls, so the last call is always whole. A failed write shows up
  // here once a full chunk has been flushed.
  while (log.bytes() < request.bytes && log.ok()) {
    bool of_day = random.chance(request.percent_of_day);
    // Both branches give a temporary string that lives until write_call returns, which keeps the
    // string_view it receives valid.
    write_call(log, random,
               of_day ? std::string(request.run_date) : other_date(random, request.run_date));
    ++counts.calls;
    counts.calls_of_day += of_day ? 1 : 0;
  }
  // Writes out the last partial chunk; it must come before ok() is read, since this write can fail
  // as well.
  log.flush();
  counts.bytes = log.bytes();
  if (summary != nullptr) *summary = counts;
  return log.ok();
}

}  // namespace tsc::sample_log
