#include "generator/piece_listing.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "generator/log_cuts.h"
#include "shared/signal_restore.h"

namespace tsc::generator {
namespace {

using Chunk = std::unique_ptr<char[]>;

// A chunk of a piece's lines, how much of it they fill, and where in it the
// JSON lines' call places (kSeqKey) start: lines are never split between
// chunks, so each such number stands whole in its chunk.
struct Filled {
  Chunk chunk;
  std::size_t used = 0;
  std::vector<std::uint32_t> seqs;
};

// A thread's listing given up because the run is over (the writer failed,
// or the data ended in an earlier piece).
struct Abandoned {};

enum Stream { kDisplay = 0, kJson = 1 };

constexpr std::uint64_t kNoPiece = static_cast<std::uint64_t>(-1);

// How many chunks must have come back before a thread waiting for one is
// woken.
constexpr std::size_t kRoomToWake = 8;

// A piece in hand: its chunks that the writer has not taken yet, and how
// the piece ended.
struct Slot {
  std::uint64_t index = kNoPiece;  // the piece's place in the log, from 0
  bool last = false;               // it runs to the end of the log
  std::deque<Filled> waiting[2];   // display, JSON
  std::size_t held = 0;            // chunks waiting, of both
  std::uint64_t calls = 0;         // the piece's calls of the day, once done
  // The piece's thread waits on this alone: for a chunk, or for the writer
  // to take the piece's chunks.
  std::condition_variable go;
  bool done = false;
  bool ended_at_mark = false;
  std::exception_ptr failure;
};

// Where a piece runs, found before it is taken: [start, end), end kNoCut
// for the log's end; or the failure that finding its end met.
struct FoundPiece {
  std::uint64_t start = 0;
  std::uint64_t end = kNoCut;
  std::exception_ptr failure;
};

class PieceRun;

// A piece's lines, gathered into chunks that go to its slot as they fill.
class PieceLines final : public LineSink {
 public:
  PieceLines(PieceRun& run, Slot& slot, Stream stream, std::string_view line_end)
      : run_(run), slot_(slot), stream_(stream), line_end_(line_end) {}
  void write_line(std::string_view line) override;
  // Hands the last chunk over, however full.
  void finish();

 private:
  void put(std::string_view bytes);
  void hand_over();

  PieceRun& run_;
  Slot& slot_;
  Stream stream_;
  std::string_view line_end_;
  Filled filled_;

 public:
  std::uint64_t bytes = 0;  // all that were put
};

class PieceRun {
 public:
  PieceRun(const ByteSource& log, std::uint64_t size, const PiecePlan& plan,
           const PieceLister& list_piece, LineOutput& display, LineOutput* json);
  // Stops the threads where they are and waits for them.
  ~PieceRun();
  PieceRun(const PieceRun&) = delete;
  PieceRun& operator=(const PieceRun&) = delete;

  bool started() const { return !threads_.empty(); }
  PieceFigures write_in_order();

  // For PieceLines: a chunk to fill, and a filled one into the slot.
  Chunk new_chunk(Slot& slot);
  void hand_over(Slot& slot, Stream stream, Filled filled);

 private:
  void list_pieces();
  // Finds where the next few pieces run, with the mutex let go meanwhile.
  void find_pieces(std::unique_lock<std::mutex>& lock);
  // How large the next pieces are to be, as the pieces so far tell.
  std::uint64_t piece_size() const;
  void list_piece(Slot& slot, std::uint64_t start, std::uint64_t end, char* read_buffer);
  Slot& slot_of(std::uint64_t index) { return slots_[index % slots_.size()]; }
  void give_back(std::deque<Filled>& chunks);
  // A chunk of JSON lines, each call's place counted from the log's start.
  void write_json(const Filled& filled, std::uint64_t calls_before);

  const ByteSource& log_;
  std::uint64_t size_;
  std::uint64_t piece_size_;
  unsigned threads_wanted_;
  std::size_t read_buffer_size_;
  const PieceLister& list_piece_;
  LineOutput* outputs_[2];  // display, JSON (null: none)

  // Everything below is the mutex's. A thread is woken only when it has
  // something to do: the writer when the piece it writes has more lines, a
  // thread that waits to take a piece when there is one to take, a piece's
  // thread when a chunk is to be had or the writer has taken its chunks.
  std::mutex mutex_;
  std::condition_variable written_;
  std::condition_variable takeable_;
  std::vector<Slot> slots_;
  std::deque<FoundPiece> found_;  // pieces found and not taken yet, in the log's order
  std::uint64_t next_start_ = 0;  // where the next piece to be found starts
  bool finding_ = false;          // a thread is finding pieces
  bool all_found_ = false;        // the last piece is found
  std::uint64_t next_piece_ = 0;  // the place of the next piece taken
  std::uint64_t head_ = 0;        // the piece being written
  bool abandoned_ = false;
  std::vector<Chunk> spare_;          // chunks written out, to be filled again
  std::size_t chunks_out_ = 0;        // chunks being filled, waiting or being written
  std::vector<Slot*> chunk_waiters_;  // slots whose thread waits for a chunk
  std::uint64_t listed_in_ = 0;       // the bytes of the pieces listed so far,
  std::uint64_t listed_out_ = 0;      // and the bytes of their lines
  PieceFigures figures_;
  std::vector<std::thread> threads_;
  std::string patched_;  // the writer's: a chunk of JSON lines with their places counted on
};

// Where the number after kSeqKey starts in a JSON line, or 0. The key is
// among the last of the line's, and no text holds it as it stands (a quote
// in a text is written \"), so it is looked for from the end, colon by colon.
std::size_t seq_number_at(std::string_view line) {
  std::size_t end = line.size();
  for (int colons = 0; colons < 4; ++colons) {
    const void* colon = memrchr(line.data(), ':', end);
    if (colon == nullptr) return 0;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(colon) - line.data());
    const std::size_t after = at + 1;
    if (after >= kSeqKey.size() && line.substr(after - kSeqKey.size(), kSeqKey.size()) == kSeqKey) {
      return after;
    }
    end = at;
  }
  return 0;
}

void PieceLines::write_line(std::string_view line) {
  const std::size_t size = line.size() + line_end_.size();
  // A line that no longer fits starts a chunk of its own.
  if (filled_.chunk != nullptr && filled_.used + size > kChunkSize) hand_over();
  if (filled_.chunk == nullptr) filled_.chunk = run_.new_chunk(slot_);
  if (stream_ == kJson && size <= kChunkSize) {
    const std::size_t number = seq_number_at(line);
    if (number != 0) filled_.seqs.push_back(static_cast<std::uint32_t>(filled_.used + number));
  }
  put(line);
  put(line_end_);
  bytes += size;
}

void PieceLines::hand_over() {
  run_.hand_over(slot_, stream_, std::move(filled_));
  filled_ = Filled();
}

void PieceLines::finish() {
  if (filled_.chunk != nullptr) hand_over();
}

void PieceLines::put(std::string_view bytes) {
  // Only a line longer than a whole chunk goes on in the next.
  while (!bytes.empty()) {
    if (filled_.chunk == nullptr) filled_.chunk = run_.new_chunk(slot_);
    const std::size_t room = std::min(kChunkSize - filled_.used, bytes.size());
    std::memcpy(filled_.chunk.get() + filled_.used, bytes.data(), room);
    filled_.used += room;
    bytes.remove_prefix(room);
    if (filled_.used == kChunkSize) hand_over();
  }
}

PieceRun::PieceRun(const ByteSource& log, std::uint64_t size, const PiecePlan& plan,
                   const PieceLister& list_piece, LineOutput& display, LineOutput* json)
    : log_(log),
      size_(size),
      piece_size_(std::max<std::uint64_t>(plan.piece_size, 1)),
      threads_wanted_(std::max(plan.threads, 1u)),
      // The run's own blocks; a small log's fewer bytes at a time.
      read_buffer_size_(static_cast<std::size_t>(
          std::clamp<std::uint64_t>(size, kSmallReadBuffer, kLargeReadBuffer))),
      list_piece_(list_piece),
      outputs_{&display, json},
      slots_(std::max(plan.threads, 1u) * kPiecesPerThread) {
  // The threads start with the signals that end the program held, for their
  // whole life: those go to the main thread, whose handlers undo what the
  // run did.
  const SignalsHeld ending(Held::ending);
  const SignalsHeld stops(Held::stops);
  for (unsigned i = 0; i < std::max(plan.threads, 1u); ++i) {
    try {
      threads_.emplace_back([this] { list_pieces(); });
    } catch (const std::system_error&) {
      break;  // as many as the system gives
    }
  }
}

PieceRun::~PieceRun() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    for (Slot& slot : slots_) slot.go.notify_all();
    takeable_.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
}

Chunk PieceRun::new_chunk(Slot& slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Beyond the budget only the piece being written gets a chunk, so that
  // the writer always has lines to take. Woken when a chunk comes back, a
  // thread may find it taken already, and waits again.
  while (chunks_out_ >= kChunkBudget && slot.index != head_ && !abandoned_) {
    if (std::find(chunk_waiters_.begin(), chunk_waiters_.end(), &slot) == chunk_waiters_.end()) {
      chunk_waiters_.push_back(&slot);
    }
    slot.go.wait(lock);
  }
  const auto waiting = std::find(chunk_waiters_.begin(), chunk_waiters_.end(), &slot);
  if (waiting != chunk_waiters_.end()) chunk_waiters_.erase(waiting);
  if (abandoned_) throw Abandoned();
  ++chunks_out_;
  figures_.most_chunks_held = std::max(figures_.most_chunks_held, chunks_out_);
  if (spare_.empty()) return Chunk(new char[kChunkSize]);
  Chunk chunk = std::move(spare_.back());
  spare_.pop_back();
  return chunk;
}

void PieceRun::hand_over(Slot& slot, Stream stream, Filled filled) {
  std::unique_lock<std::mutex> lock(mutex_);
  slot.waiting[stream].push_back(std::move(filled));
  ++slot.held;
  if (slot.index != head_) return;
  written_.notify_one();
  // The piece being written holds only so much more than the writer has
  // taken.
  slot.go.wait(lock, [&] { return slot.held < kMostChunksOfFirst || abandoned_; });
  if (abandoned_) throw Abandoned();
}

void PieceRun::give_back(std::deque<Filled>& chunks) {
  for (Filled& filled : chunks) spare_.push_back(std::move(filled.chunk));
  chunks_out_ -= chunks.size();
  // A thread that waits for a chunk is woken for room for a few, so that it
  // goes on a while before it waits again; the piece nearest its turn first,
  // as its lines are the next written.
  std::size_t room = chunks_out_ < kChunkBudget ? kChunkBudget - chunks_out_ : 0;
  for (; room >= kRoomToWake && !chunk_waiters_.empty(); room -= kRoomToWake) {
    const auto nearest = std::min_element(chunk_waiters_.begin(), chunk_waiters_.end(),
                                          [](Slot* a, Slot* b) { return a->index < b->index; });
    (*nearest)->go.notify_all();
    chunk_waiters_.erase(nearest);
  }
}

std::uint64_t PieceRun::piece_size() const {
  // Where the lines come thick (a log of today's calls with --json), pieces
  // small enough that a piece in hand for every thread, twice over, holds
  // no more than the chunks there are.
  if (listed_in_ == 0 || listed_out_ == 0) return piece_size_;
  const std::uint64_t lines_per_piece = kChunkBudget * kChunkSize / (2 * threads_wanted_);
  const std::uint64_t fitting = lines_per_piece * listed_in_ / listed_out_;
  return std::min(piece_size_, std::max(fitting, kSmallestDensePiece));
}

void PieceRun::find_pieces(std::unique_lock<std::mutex>& lock) {
  finding_ = true;
  std::uint64_t start = next_start_;
  const std::uint64_t piece_size = this->piece_size();
  lock.unlock();
  std::deque<FoundPiece> found;
  for (std::size_t n = 0; n < slots_.size(); ++n) {
    // A piece runs on to the first cut a piece's size on from its start
    // (always one after its start), or to the log's end.
    const std::uint64_t from =
        start + piece_size > kCutMark.size() ? start + piece_size - kCutMark.size() : 0;
    FoundPiece piece{start, kNoCut, nullptr};
    try {
      piece.end = first_cut(log_, size_, from, size_);
    } catch (...) {
      piece.failure = std::current_exception();
    }
    found.push_back(piece);
    if (piece.end == kNoCut) break;
    start = piece.end;
  }
  lock.lock();
  finding_ = false;
  all_found_ = found.back().end == kNoCut;
  next_start_ = found.back().end;
  found_.insert(found_.end(), found.begin(), found.end());
  takeable_.notify_all();
}

void PieceRun::list_pieces() {
  std::unique_ptr<char[]> read_buffer(new char[read_buffer_size_]);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A piece found is taken while the pieces in hand are a window from the
    // one being written on; with none found, one thread finds the next few.
    takeable_.wait(lock, [&] {
      if (abandoned_) return true;
      const bool room = next_piece_ < head_ + slots_.size();
      if (found_.empty()) return all_found_ || (!finding_ && room);
      return room;
    });
    if (abandoned_ || (found_.empty() && all_found_)) return;
    if (found_.empty()) {
      find_pieces(lock);
      continue;
    }
    const FoundPiece found = found_.front();
    found_.pop_front();
    const std::uint64_t index = next_piece_++;
    Slot& slot = slot_of(index);
    slot.index = index;
    slot.last = found.end == kNoCut;
    lock.unlock();
    try {
      if (found.failure) std::rethrow_exception(found.failure);
      list_piece(slot, found.start, found.end == kNoCut ? ByteReader::kToEnd : found.end,
                 read_buffer.get());
    } catch (const Abandoned&) {
      return;
    } catch (...) {
      slot.failure = std::current_exception();
    }
    lock.lock();
    slot.done = true;
    if (index == head_) written_.notify_one();
  }
}

void PieceRun::list_piece(Slot& slot, std::uint64_t start, std::uint64_t end, char* read_buffer) {
  ByteReader piece(log_, start, end, read_buffer, read_buffer_size_);
  PieceLines display(*this, slot, kDisplay, outputs_[kDisplay]->line_end());
  PieceLines json(*this, slot, kJson,
                  outputs_[kJson] != nullptr ? outputs_[kJson]->line_end() : "");
  std::uint64_t calls = 0;
  list_piece_(slot.index, piece, calls, display, outputs_[kJson] != nullptr ? &json : nullptr);
  display.finish();
  json.finish();
  // The writer looks at these only once the piece is done.
  slot.calls = calls;
  slot.ended_at_mark = piece.ended_at_mark();
  std::lock_guard<std::mutex> lock(mutex_);
  listed_in_ += piece.position();
  listed_out_ += display.bytes + json.bytes;
}

void PieceRun::write_json(const Filled& filled, std::uint64_t calls_before) {
  const std::string_view bytes(filled.chunk.get(), filled.used);
  if (calls_before == 0 || filled.seqs.empty()) {
    outputs_[kJson]->write_lines(bytes);
    return;
  }
  // Each call's place counted from the log's start: the piece's own number
  // and the calls before it, put together here and written at once.
  patched_.clear();
  std::size_t from = 0;
  for (const std::uint32_t at : filled.seqs) {
    std::uint64_t seq = 0;
    const std::from_chars_result r =
        std::from_chars(bytes.data() + at, bytes.data() + bytes.size(), seq);
    char number[24];
    const char* number_end = std::to_chars(number, number + sizeof number, seq + calls_before).ptr;
    patched_.append(bytes.substr(from, at - from));
    patched_.append(number, static_cast<std::size_t>(number_end - number));
    from = static_cast<std::size_t>(r.ptr - bytes.data());
  }
  patched_.append(bytes.substr(from));
  outputs_[kJson]->write_lines(patched_);
}

PieceFigures PieceRun::write_in_order() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The calls of the day in the pieces written so far.
  std::uint64_t calls_before = 0;
  for (std::uint64_t index = 0;; ++index) {
    Slot& slot = slot_of(index);
    for (;;) {
      written_.wait(lock, [&] { return slot.index == index && (slot.held > 0 || slot.done); });
      const bool done = slot.done;
      if (slot.held > 0) {
        std::deque<Filled> taken[2];
        for (int stream : {kDisplay, kJson}) taken[stream].swap(slot.waiting[stream]);
        slot.held = 0;
        slot.go.notify_all();
        lock.unlock();
        for (const Filled& filled : taken[kDisplay]) {
          outputs_[kDisplay]->write_lines(std::string_view(filled.chunk.get(), filled.used));
        }
        for (const Filled& filled : taken[kJson]) write_json(filled, calls_before);
        lock.lock();
        for (std::deque<Filled>& chunks : taken) give_back(chunks);
      }
      if (done) break;
    }
    if (slot.failure) std::rethrow_exception(slot.failure);
    ++figures_.pieces;
    calls_before += slot.calls;
    // After the last piece, or one whose data ended at an end mark, nothing
    // more is written.
    const bool over = slot.last || slot.ended_at_mark;
    slot.index = kNoPiece;
    slot.calls = 0;
    slot.done = slot.last = slot.ended_at_mark = false;
    head_ = index + 1;
    // A piece more may be taken, and the next may have waited for a chunk.
    takeable_.notify_one();
    slot_of(head_).go.notify_all();
    if (over) break;
  }
  return figures_;
}

// The last N lines of an output, kept as they come and written at the end.
class LastLines final : public LineOutput {
 public:
  LastLines(LineOutput& output, std::size_t limit) : output_(output), limit_(limit) {}
  void write_line(std::string_view line) override {
    write_lines(line);
    write_lines(output_.line_end());
  }
  std::string_view line_end() const override { return output_.line_end(); }
  void write_lines(std::string_view bytes) override {
    const std::string_view end = output_.line_end();
    while (!bytes.empty()) {
      const std::size_t at = bytes.find(end);
      const std::size_t taken = at == std::string_view::npos ? bytes.size() : at + end.size();
      partial_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (at == std::string_view::npos) break;
      lines_.push_back(std::move(partial_));
      partial_.clear();
      if (lines_.size() > limit_) lines_.pop_front();
    }
  }
  void finish() {
    for (const std::string& line : lines_) output_.write_lines(line);
  }

 private:
  LineOutput& output_;
  std::size_t limit_;
  std::deque<std::string> lines_;
  std::string partial_;  // a line whose end has not come yet
};

// The processors this process may run on.
unsigned usable_processors() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? online : 1;
}

}  // namespace

unsigned listing_threads(unsigned other_threads) {
  unsigned threads = usable_processors();
  if (const char* asked = std::getenv("TSC_THREADS")) {
    unsigned value = 0;
    const char* end = asked + std::strlen(asked);
    const std::from_chars_result r = std::from_chars(asked, end, value);
    if (r.ec == std::errc() && r.ptr == end && value >= 1) threads = value;
  }
  if (other_threads >= kMostThreads) return 1;
  threads = std::min(threads, kMostThreads - other_threads);
  return std::max(threads, 1u);
}

PiecePlan plan_pieces(std::uint64_t size, unsigned other_threads) {
  if (size < kSmallestLogForPieces) return {1, 0, std::nullopt};
  const std::uint64_t most = size / kLogPerThread;
  const unsigned threads =
      static_cast<unsigned>(std::min<std::uint64_t>(listing_threads(other_threads), most));
  const std::uint64_t pieces = std::uint64_t{threads} * kPiecesPerThread * 2;
  return {threads, std::clamp<std::uint64_t>(size / pieces, kSmallestPiece, kLargestPiece),
          std::nullopt};
}

PieceFigures list_in_pieces(const ByteSource& log, std::uint64_t size, const PiecePlan& plan,
                            const PieceLister& list_piece, LineOutput& display, LineOutput* json) {
  if (plan.last) {
    // The pieces' own last lines, and of those the last N.
    LastLines last_display(display, *plan.last);
    std::optional<LastLines> last_json;
    if (json != nullptr) last_json.emplace(*json, *plan.last);
    PiecePlan each = plan;
    each.last.reset();
    const PieceFigures figures = list_in_pieces(log, size, each, list_piece, last_display,
                                                last_json ? &*last_json : nullptr);
    last_display.finish();
    if (last_json) last_json->finish();
    return figures;
  }
  {
    PieceRun run(log, size, plan, list_piece, display, json);
    if (run.started()) return run.write_in_order();
  }
  // No thread to be had: the whole log as one piece, here.
  std::unique_ptr<char[]> read_buffer(new char[kLargeReadBuffer]);
  ByteReader whole(log, 0, ByteReader::kToEnd, read_buffer.get(), kLargeReadBuffer);
  std::uint64_t calls = 0;
  list_piece(0, whole, calls, display, json);
  return {1, 0};
}

std::size_t BytesInMemory::read_at(std::uint64_t offset, char* buf, std::size_t size) const {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n =
      std::min<std::size_t>(size, bytes_.size() - static_cast<std::size_t>(offset));
  std::memcpy(buf, bytes_.data() + offset, n);
  return n;
}

}  // namespace tsc::generator
