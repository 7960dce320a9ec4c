#pragma once
// Where a log can be cut into pieces that are listed each on its own, with
// the same rows as the whole log read through gives.
//
// A cut stands right after a separator line as the board writes it: CR LF,
// 52 dashes, CR LF, where the first CR ends a line. Then the dashes are a
// line of their own, and a separator line leaves no call open whatever came
// before: it closes the open call, or with none open it opens nothing and
// counts nothing. With no call open the reading is in the same state
// wherever it has come from: the counts are 0, and every text a row shows is
// taken afresh at the next call start. So the piece after the cut, read as a
// log of its own, gives the same rows as the log read through.
//
// Whether that CR ends a line depends only on the bytes right before it. A
// CR is a character of its line when the byte before it is an LF of the line,
// and that LF is the one a CR takes along (no character) when the byte
// before the LF is a CR that ends a line; so the answer comes from the
// length of the run of LF and CR bytes in turn before the mark: the CR ends a
// line when the run has an even length. A run of kLookBack bytes or more is
// not looked into, and leaves the mark uncut. A NUL anywhere changes nothing
// here (it ends such a run as any other byte does, as the line reader sees
// it), and neither does an end mark 0x1A: the data ends there, and no piece
// after it is listed.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/text_file.h"

namespace tsc::generator {

// CR LF, the separator's 52 dashes, CR LF.
inline constexpr std::string_view kCutMark =
    "\r\n----------------------------------------------------\r\n";
static_assert(kCutMark.size() == 56);

// How many bytes before a mark decide whether it is a cut.
inline constexpr std::size_t kLookBack = 64;

inline constexpr std::uint64_t kNoCut = static_cast<std::uint64_t>(-1);

// Whether the mark whose CR stands at `at` in `bytes` is a cut. `bytes` holds
// the log from `offset` on, and at least kLookBack bytes before `at` unless it
// starts at the log's start (offset 0).
bool is_cut_at(std::string_view bytes, std::uint64_t offset, std::size_t at);

// The first cut, as the offset of the byte after it, of a mark whose first CR
// stands in [from, to) of `log`, whose bytes end at `size`; kNoCut when none.
// Every call for the same stretch of the same bytes gives the same cut.
std::uint64_t first_cut(const ByteSource& log, std::uint64_t size, std::uint64_t from,
                        std::uint64_t to);

}  // namespace tsc::generator
