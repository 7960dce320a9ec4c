#pragma once
// A large log listed on several processors: cut into pieces at the cuts of
// log_cuts.h, each piece listed by a thread with the listing's own code, and
// the lines of the pieces written in the log's order as each piece is done.
//
// A piece starts where the one before ends (the first at the log's start)
// and runs on to the first cut at least a piece's size after its start, or
// to the end of the log. Where the log has no cut, the piece runs on through
// it, read by one thread as the one-thread pass reads it. A piece whose data
// ends at an end mark (0x1A) is the last written.
//
// Memory: a few pieces per thread are in hand at once (taken by a thread and
// not yet written out), and the lines they have listed wait in chunks, at
// most kMostChunksHeld of them whatever the log holds: a thread that finds
// the chunks spent waits until the writer gives some back, or until its
// piece's turn comes. The piece being written is written out while it is
// still being listed, so the output starts long before the log's end is
// read.
//
// A failure in a thread (a read error) is thrown by the writer once it has
// written the pieces before, as the one-thread pass would have.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "generator/day_listing.h"
#include "shared/dos_file.h"
#include "shared/text_file.h"

namespace tsc::generator {

// An output of the listing that also takes the lines of pieces as bytes:
// whole lines, each with the line end it would have written after it.
class LineOutput : public LineSink {
 public:
  virtual std::string_view line_end() const = 0;
  virtual void write_lines(std::string_view bytes) = 0;
};

// Lists one piece of the log, given by its place among the pieces (from 0)
// and as a reader of it, into the outputs' line sinks (json null when there
// is no JSON output), and leaves the number of the piece's calls of the day
// (listed or not) in `calls`: the listing's own code, as for a whole log
// (NodeLog::calls_of_day). Pieces are listed by several threads at once.
using PieceLister = std::function<void(std::uint64_t place, ByteReader& piece, std::uint64_t& calls,
                                       LineSink& display, LineSink* json)>;

// A JSON line gives a call's place among its log's calls of the day, the
// number after this key; a piece's lines count from the piece's start, and
// the writer adds the calls of the pieces before.
inline constexpr std::string_view kSeqKey = ",\"seq\":";

// The most threads a run lists with.
inline constexpr unsigned kMostThreads = 16;

// The lines waiting to be written are held in chunks. All the pieces but the
// one being written hold at most kChunkBudget chunks between them; the one
// being written holds at most kMostChunksOfFirst waiting, as many in the
// writer's hands, and the one it is filling for each output.
inline constexpr std::size_t kChunkSize = 64 * 1024;
inline constexpr std::size_t kChunkBudget = 192;
inline constexpr std::size_t kMostChunksOfFirst = 16;
inline constexpr std::size_t kMostChunksHeld = kChunkBudget + 2 * kMostChunksOfFirst + 2;
// Pieces in hand at once, per thread: one being listed, the rest listed and
// waiting for their turn.
inline constexpr std::size_t kPiecesPerThread = 4;

// How many threads list the log, and how large a piece is at least.
struct PiecePlan {
  unsigned threads = 1;
  std::uint64_t piece_size = 0;
  // --last N: each piece lists its own last N calls, and only the last N
  // lines of each output are written, once the log is listed. Held in memory
  // meanwhile, so pieces take it only up to kMostLastInPieces.
  std::optional<std::size_t> last;
};
inline constexpr std::size_t kMostLastInPieces = 1000;

// How many threads list a log: TSC_THREADS when it is a whole number from 1
// on, else the processors this process may run on; at most kMostThreads in
// all with `other_threads` (threads of the program's own that run meanwhile,
// such as tsc-post's log copy); at least 1.
unsigned listing_threads(unsigned other_threads = 0);

// How a log of `size` bytes is listed: in pieces from kSmallestLogForPieces
// on, by a thread for every kLogPerThread bytes up to the threads there may
// be, in pieces of some hundreds of kilobytes (so that handing a piece over
// costs little beside listing it) and a few times as many pieces as threads.
// One thread is the one-thread pass.
inline constexpr std::uint64_t kSmallestLogForPieces = 8 << 20;
inline constexpr std::uint64_t kLogPerThread = 4 << 20;
inline constexpr std::uint64_t kSmallestPiece = 256 << 10;
inline constexpr std::uint64_t kLargestPiece = 1 << 20;
// Where the pieces listed so far gave many bytes of lines for their bytes
// (a log of today's calls with --json), the next are made smaller, down to
// this, so that the pieces in hand fit in the chunks.
inline constexpr std::uint64_t kSmallestDensePiece = 64 << 10;
PiecePlan plan_pieces(std::uint64_t size, unsigned other_threads = 0);

// What a listing in pieces came to, for tests.
struct PieceFigures {
  std::size_t pieces = 0;            // pieces written, places 0 to pieces - 1
  std::size_t most_chunks_held = 0;  // chunks of lines waiting to be written at once, at most
};

// Lists `log` (of `size` bytes) in pieces with `plan.threads` threads and
// writes the lines in the log's order to `display` and `json` (null: none).
PieceFigures list_in_pieces(const ByteSource& log, std::uint64_t size, const PiecePlan& plan,
                            const PieceLister& list_piece, LineOutput& display, LineOutput* json);

// A log file read at any offset.
class LogFileBytes final : public ByteSource {
 public:
  explicit LogFileBytes(const InputFile& file) : file_(file) {}
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t size) const override {
    return file_.read_at(offset, buf, size);
  }
  std::string_view source_name() const override { return file_.name(); }

 private:
  const InputFile& file_;
};

// A log in memory, read at any offset: for tests and fuzzers.
class BytesInMemory final : public ByteSource {
 public:
  explicit BytesInMemory(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t size) const override;
  std::string_view source_name() const override { return {}; }

 private:
  std::string_view bytes_;
};

}  // namespace tsc::generator
