#include "generator/log_cuts.h"

#include <algorithm>

namespace tsc::generator {
namespace {

// How much of the log is looked at a time for a mark: a call or two of the
// board's, so that the first look nearly always finds one.
constexpr std::size_t kWindow = 4096;

// Reads up to `size` bytes at `offset`, whatever the source gives at a time.
std::size_t read_fully(const ByteSource& log, std::uint64_t offset, char* buf, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::size_t n = log.read_at(offset + got, buf + got, size - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

bool is_cut_at(std::string_view bytes, std::uint64_t offset, std::size_t at) {
  // The run of LF, CR, LF, ... going back from the mark's CR.
  std::size_t run = 0;
  for (;;) {
    if (run == at) {
      // The log's start ends the run; anything else before is not known.
      if (offset == 0) break;
      return false;
    }
    if (run >= kLookBack) return false;
    const char wanted = run % 2 == 0 ? kLF : kCR;
    if (bytes[at - run - 1] != wanted) break;
    ++run;
  }
  return run % 2 == 0;
}

std::uint64_t first_cut(const ByteSource& log, std::uint64_t size, std::uint64_t from,
                        std::uint64_t to) {
  char window[kLookBack + kWindow + kCutMark.size()];
  to = std::min(to, size);
  while (from < to) {
    // The window starts far enough back to judge any mark in it.
    const std::uint64_t base = from >= kLookBack ? from - kLookBack : 0;
    const std::size_t lead = static_cast<std::size_t>(from - base);
    const std::uint64_t searched = std::min<std::uint64_t>(kWindow, to - from);
    const std::size_t wanted = lead + static_cast<std::size_t>(searched) + kCutMark.size() - 1;
    const std::size_t got = read_fully(log, base, window, wanted);
    const std::string_view bytes(window, got);
    // Marks that start among the searched bytes and end within what was read.
    for (std::size_t at = bytes.find(kCutMark, lead);
         at != std::string_view::npos && at < lead + searched; at = bytes.find(kCutMark, at + 1)) {
      if (is_cut_at(bytes, base, at)) return base + at + kCutMark.size();
    }
    if (got < wanted) break;  // the log ended here (or earlier than it said)
    from += searched;
  }
  return kNoCut;
}

}  // namespace tsc::generator
