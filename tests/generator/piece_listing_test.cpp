// A large log listed in pieces side by side: where the log may be cut, how
// many threads list it, and that the pieces' lines are written in order with
// a bounded memory, begin before the log's end is read, and stop at a failure
// as the one pass does. Whether the pieces' lines are the one pass's, byte
// for byte, on hostile and random logs is the differential test's
// (reference_walk_test.cpp).
#include "generator/piece_listing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "generator/log_cuts.h"
#include "generator/run_date.h"
#include "generator_test_support.h"
#include "shared/run_time_stop.h"

namespace tsc::generator {
namespace {

using namespace std::string_literals;
using test::kSeparator;

const std::string kDate = "03/05/96";
const std::string kMark = "\r\n" + kSeparator + "\r\n";

// ---------------------------------------------------------------- cuts

struct CutCase {
  const char* what;
  std::string before;  // the log's bytes before the mark
  bool cut;
};

TEST(LogCuts, AMarkIsACutWhereItsCrEndsALine) {
  std::string pairs_80;
  for (int i = 0; i < 40; ++i) pairs_80 += "\r\n";
  const std::vector<CutCase> cases = {
      {"after a plain line", "14:31 DROPPING CARRIER", true},
      {"at the log's start", "", true},
      {"after the line's own LF", "14:31 x\n", false},
      {"after an LF at the log's start", "\n", false},
      {"after an empty line", "14:31 x\r\n", true},
      {"after LF CR LF: the CR is kept, so is the LF", "14:31 x\n\r\n", false},
      {"after a NUL that parts an LF from the CR", "14:31 x\n\0"s, true},
      {"after another separator", "14:31 x\r\n" + kSeparator, true},
      {"after as many LF CR as can be looked back on", "14:31 x" + pairs_80, false},
  };
  for (const CutCase& c : cases) {
    const std::string log = c.before + kMark + "14:40 after\r\n";
    EXPECT_EQ(is_cut_at(log, 0, c.before.size()), c.cut) << c.what;
    const BytesInMemory bytes(log);
    const std::uint64_t want = c.cut ? c.before.size() + kMark.size() : kNoCut;
    EXPECT_EQ(first_cut(bytes, log.size(), c.before.size(), log.size()), want) << c.what;
  }
}

TEST(LogCuts, TheFirstCutOfAStretchIsTheSameWhereverTheSearchStarts) {
  // Marks every 100 bytes or so, some of them no cut; a search from any place
  // finds the first cut after it, and a stretch without one finds none.
  std::string log;
  std::vector<std::uint64_t> cuts;
  for (int i = 0; i < 40; ++i) {
    log += i % 3 == 0 ? "14:05 x\n" : "14:05 a call's line";
    const bool cut = i % 3 != 0;
    log += kMark;
    if (cut) cuts.push_back(log.size());
  }
  const BytesInMemory bytes(log);
  for (std::uint64_t from = 0; from < log.size(); from += 7) {
    std::uint64_t want = kNoCut;
    for (std::uint64_t cut : cuts) {
      if (cut - kMark.size() >= from) {
        want = cut;
        break;
      }
    }
    EXPECT_EQ(first_cut(bytes, log.size(), from, log.size()), want) << from;
    EXPECT_EQ(first_cut(bytes, log.size(), from, from + 1),
              want == from + kMark.size() ? want : kNoCut)
        << from;
  }
}

// ---------------------------------------------------------------- threads

TEST(ListingThreads, TscThreadsChoosesAndTheCapHolds) {
  struct ThreadsCase {
    const char* asked;  // TSC_THREADS, or null for none
    unsigned others;
    unsigned want;  // 0: as many as the processors, within the cap
  };
  const std::vector<ThreadsCase> cases = {
      {"1", 0, 1},
      {"3", 0, 3},
      {"3", 1, 3},
      {"40", 0, kMostThreads},
      {"40", 1, kMostThreads - 1},
      {"0", 0, 0},
      {"two", 0, 0},
      {"", 0, 0},
      {"4x", 0, 0},
      {nullptr, 0, 0},
      {"5", kMostThreads, 1},
  };
  std::optional<std::string> before;
  if (const char* value = getenv("TSC_THREADS")) before = value;
  unsetenv("TSC_THREADS");
  const unsigned processors = listing_threads();
  EXPECT_GE(processors, 1u);
  EXPECT_LE(processors, kMostThreads);
  for (const ThreadsCase& c : cases) {
    if (c.asked != nullptr) {
      setenv("TSC_THREADS", c.asked, 1);
    } else {
      unsetenv("TSC_THREADS");
    }
    const unsigned want = c.want != 0 ? c.want : std::min(processors, kMostThreads - c.others);
    EXPECT_EQ(listing_threads(c.others), want)
        << (c.asked != nullptr ? c.asked : "(none)") << ", " << c.others << " other";
  }
  if (before) {
    setenv("TSC_THREADS", before->c_str(), 1);
  } else {
    unsetenv("TSC_THREADS");
  }
}

TEST(ListingThreads, ALogIsListedInPiecesOnlyWhereThreadsPay) {
  struct PlanCase {
    std::uint64_t size;
    const char* asked;
    unsigned threads;
  };
  const std::vector<PlanCase> cases = {
      {kSmallestLogForPieces - 1, "8", 1},  // below the size: one pass
      {kSmallestLogForPieces, "8", 2},      // one thread for every 4 MiB
      {40 << 20, "8", 8},
      {400 << 20, "8", 8},
      {400 << 20, "1", 1},
  };
  std::optional<std::string> before;
  if (const char* value = getenv("TSC_THREADS")) before = value;
  for (const PlanCase& c : cases) {
    setenv("TSC_THREADS", c.asked, 1);
    const PiecePlan plan = plan_pieces(c.size);
    EXPECT_EQ(plan.threads, c.threads) << c.size << " bytes, TSC_THREADS=" << c.asked;
    if (plan.threads < 2) continue;
    EXPECT_GE(plan.piece_size, kSmallestPiece) << c.size;
    EXPECT_LE(plan.piece_size, kLargestPiece) << c.size;
    // A few pieces for each thread.
    EXPECT_GE(c.size / plan.piece_size, 4 * plan.threads) << c.size;
  }
  // The log copy's thread counts among them.
  setenv("TSC_THREADS", "16", 1);
  EXPECT_EQ(plan_pieces(400 << 20, 1).threads, kMostThreads - 1);
  if (before) {
    setenv("TSC_THREADS", before->c_str(), 1);
  } else {
    unsetenv("TSC_THREADS");
  }
}

// Every piece's JSON lines ask a DayOffsets of their own; a thread keeps
// what it found for the next, as long as the day and the time zone are the
// same.
TEST(ListingThreads, TheDaysOffsetsFollowTheTimeZoneFromPieceToPiece) {
  const CalendarDate day{7, 4, 1996};  // the day the clocks went forward
  std::string eastern[2], central;
  for (std::string& offsets : eastern) {
    const test::ScopedTimeZone zone(test::kEastern1996);
    DayOffsets piece(day);
    offsets = std::string(piece.at(60)) + " " + std::string(piece.at(180));
  }
  {
    const test::ScopedTimeZone zone("CST6CDT,M4.1.0,M10.5.0");
    DayOffsets piece(day);
    central = std::string(piece.at(60)) + " " + std::string(piece.at(180));
  }
  EXPECT_EQ(eastern[0], "-05:00 -04:00");
  EXPECT_EQ(eastern[1], eastern[0]);
  EXPECT_EQ(central, "-06:00 -05:00");
}

// ---------------------------------------------------------------- the pieces' lines

// A dense log: call after call of today, each a row and a JSON line, each
// after a separator line as the board writes it or as `separator` is.
std::string calls_of_today(std::size_t bytes, const std::string& separator = kSeparator) {
  std::string log;
  for (int i = 0; log.size() < bytes; ++i) {
    log += separator + "\r\n14:05 CALLER " + std::to_string(i) + " [1] - Town at 2400 bps " +
           kDate + "\r\n14:09 message left\r\n";
  }
  return log;
}

const PieceLister kListPiece = [](std::uint64_t, ByteReader& piece, std::uint64_t& calls,
                                  LineSink& rows, LineSink* json) {
  ListingSettings settings;
  settings.day = {5, 3, 1996};
  list_day({{&piece, 1, &calls}}, settings, rows, json);
};

// Lines as the display file and the JSON file get them, one by one or as
// bytes, with a pause after each write of bytes when asked for.
class Written final : public LineOutput {
 public:
  explicit Written(std::string_view end) : end_(end) {}
  void write_line(std::string_view line) override {
    write_lines(line);
    write_lines(end_);
  }
  std::string_view line_end() const override { return end_; }
  void write_lines(std::string_view bytes) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      this->bytes += bytes;
    }
    some.notify_all();
    if (pause_per_write.count() > 0) std::this_thread::sleep_for(pause_per_write);
  }
  std::string bytes;
  std::mutex mutex;
  std::condition_variable some;
  std::chrono::milliseconds pause_per_write{0};

 private:
  std::string_view end_;
};

// Where two outputs of many megabytes part, or empty when they are equal.
std::string parting(const std::string& want, const std::string& got) {
  if (want == got) return "";
  const auto at = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
  const std::size_t offset = static_cast<std::size_t>(at.first - want.begin());
  return "they part at byte " + std::to_string(offset) + " of " + std::to_string(want.size()) +
         " (got " + std::to_string(got.size()) + "): " + want.substr(offset, 60) + " / " +
         got.substr(offset, 60);
}

// The one pass's bytes of the same log.
struct OnePass {
  std::string rows;
  std::string json;
};
OnePass one_pass(const std::string& log) {
  ByteReader bytes(log);
  Written rows("\r\n"), json("\n");
  std::uint64_t calls = 0;
  kListPiece(0, bytes, calls, rows, &json);
  return {rows.bytes, json.bytes};
}

// A log in memory that tells when it was last read.
class Watched final : public ByteSource {
 public:
  explicit Watched(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t size) const override {
    last_read_ = std::chrono::steady_clock::now().time_since_epoch().count();
    return BytesInMemory(bytes_).read_at(offset, buf, size);
  }
  std::string_view source_name() const override { return {}; }
  // Waits until no read has come for a while, or for ten seconds at most.
  void wait_until_still() const {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const auto now = std::chrono::steady_clock::now();
      const std::chrono::steady_clock::duration since(now.time_since_epoch().count() -
                                                      last_read_.load());
      if (since > std::chrono::milliseconds(200) || now - start > std::chrono::seconds(10)) return;
    }
  }

 private:
  std::string_view bytes_;
  mutable std::atomic<std::chrono::steady_clock::rep> last_read_{0};
};

// Lines that are written only once the reading of the log has stopped.
class WrittenLate final : public LineOutput {
 public:
  WrittenLate(Written& lines, const Watched& log) : lines_(lines), log_(log) {}
  void write_line(std::string_view line) override { lines_.write_line(line); }
  std::string_view line_end() const override { return lines_.line_end(); }
  void write_lines(std::string_view bytes) override {
    if (!waited_) log_.wait_until_still();
    waited_ = true;
    lines_.write_lines(bytes);
  }

 private:
  Written& lines_;
  const Watched& log_;
  bool waited_ = false;
};

TEST(PieceListing, WhatWaitsToBeWrittenStaysWithinItsBound) {
  // Large pieces of dense lines and a writer that starts only once the
  // threads have stopped: they stop when the chunks are spent.
  const std::string log = calls_of_today(12 << 20);
  const OnePass want = one_pass(log);
  const Watched bytes(log);
  Written rows("\r\n"), json("\n");
  WrittenLate late_rows(rows, bytes);
  const PieceFigures figures =
      list_in_pieces(bytes, log.size(), {4, 512 << 10, std::nullopt}, kListPiece, late_rows, &json);
  EXPECT_EQ(parting(want.rows, rows.bytes), "");
  EXPECT_EQ(parting(want.json, json.bytes), "");
  EXPECT_GE(figures.pieces, 20u);
  // The bound is met, and it is what held the threads back.
  EXPECT_LE(figures.most_chunks_held, kMostChunksHeld);
  EXPECT_GE(figures.most_chunks_held, kChunkBudget);
}

TEST(PieceListing, ALogWithoutCutsIsOnePieceWrittenAsItIsListed) {
  // Separator lines a blank in: still separator lines, and none a cut.
  const std::string log = calls_of_today(6 << 20, " " + kSeparator);
  const OnePass want = one_pass(log);
  const BytesInMemory bytes(log);
  Written rows("\r\n"), json("\n");
  rows.pause_per_write = std::chrono::milliseconds(1);
  const PieceFigures figures =
      list_in_pieces(bytes, log.size(), {4, 256 << 10, std::nullopt}, kListPiece, rows, &json);
  EXPECT_EQ(figures.pieces, 1u);
  EXPECT_EQ(parting(want.rows, rows.bytes), "");
  EXPECT_EQ(parting(want.json, json.bytes), "");
  EXPECT_LE(figures.most_chunks_held, 2 * kMostChunksOfFirst + 2);
}

// A log in memory whose last quarter is read only once some lines are
// written, or after a long wait that the test counts as a failure. (The
// search for cuts looks a few pieces ahead of the listing.)
class HeldBack final : public ByteSource {
 public:
  HeldBack(std::string_view bytes, Written& written) : bytes_(bytes), written_(written) {}
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t size) const override {
    if (offset + size > bytes_.size() / 4 * 3) {
      std::unique_lock<std::mutex> lock(written_.mutex);
      // Once too long, and then no more.
      if (!waited_too_long && !written_.some.wait_for(lock, std::chrono::seconds(10),
                                                      [&] { return !written_.bytes.empty(); })) {
        waited_too_long = true;
      }
    }
    return BytesInMemory(bytes_).read_at(offset, buf, size);
  }
  std::string_view source_name() const override { return {}; }
  mutable bool waited_too_long = false;  // the written's mutex's

 private:
  std::string_view bytes_;
  Written& written_;
};

TEST(PieceListing, LinesAreWrittenBeforeTheLogsEndIsRead) {
  const std::string log = calls_of_today(8 << 20);
  Written rows("\r\n");
  const HeldBack bytes(log, rows);
  list_in_pieces(bytes, log.size(), {2, 256 << 10, std::nullopt}, kListPiece, rows, nullptr);
  EXPECT_FALSE(bytes.waited_too_long);
  EXPECT_EQ(parting(one_pass(log).rows, rows.bytes), "");
}

// A log whose reading fails from some place on.
class FailingAt final : public ByteSource {
 public:
  FailingAt(std::string_view bytes, std::uint64_t from) : bytes_(bytes), from_(from) {}
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t size) const override {
    if (offset + size > from_) throw RunTimeStop("Device I/O error", "ACTIVITY.1");
    return BytesInMemory(bytes_).read_at(offset, buf, size);
  }
  std::string_view source_name() const override { return "ACTIVITY.1"; }

 private:
  std::string_view bytes_;
  std::uint64_t from_;
};

TEST(PieceListing, AReadFailureStopsTheRunAfterTheLinesBeforeIt) {
  const std::string log = calls_of_today(4 << 20);
  const std::string all_rows = one_pass(log).rows;
  const FailingAt bytes(log, log.size() * 3 / 4);
  Written rows("\r\n");
  try {
    list_in_pieces(bytes, log.size(), {4, 256 << 10, std::nullopt}, kListPiece, rows, nullptr);
    ADD_FAILURE() << "no stop";
  } catch (const RunTimeStop& stop) {
    EXPECT_EQ(stop.text(), "Device I/O error");
  }
  // Whole rows of the log's start, and not all of them.
  EXPECT_GT(rows.bytes.size(), all_rows.size() / 2);
  EXPECT_LT(rows.bytes.size(), all_rows.size());
  EXPECT_EQ(all_rows.compare(0, rows.bytes.size(), rows.bytes), 0);
  EXPECT_EQ(rows.bytes.substr(rows.bytes.size() - 2), "\r\n");
}

}  // namespace
}  // namespace tsc::generator
