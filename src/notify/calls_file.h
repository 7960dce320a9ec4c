#pragma once
// The generator's JSON Lines file as tsc-notify reads it: every call it lists,
// each with the key that tells it from every other call, and the lines that
// are no call. The bridge replaces the file whole after each call, so each
// reading is of one whole version of it.
//
// A call's key is its date, node, start time and user, then its sequence
// number in the node's log ("seq") where the line has one, else how many
// calls of the same date, node, time and user stand before it in the file,
// plus one. The date is the line's own "date" where it has one, else the
// local date of the file's last change: the file lists the calls of the
// day the bridge wrote it.

#include <cstdint>
#include <string>
#include <vector>

#include "notify/call_object.h"

namespace tsc::notify {

// The longest line read as a call; a longer one is a bad line.
inline constexpr std::size_t kLongestLine = 64 * 1024;
// The largest file read: many times a busy day's calls (some 300 bytes each),
// and what keeps a file that is no list of calls from filling the memory.
inline constexpr std::int64_t kLargestFile = 16 * 1024 * 1024;

struct ListedCall {
  CallObject call;
  std::string date;     // YYYY-MM-DD
  std::string key;      // as above
  std::string old_key;  // for a line with seq, the key without it (a state kept
                        // before the file had seq knows the call by that); else empty
};

struct BadLine {
  int number = 0;                 // from 1
  std::string problem;            // "not JSON at byte 3", "longer than 65536 bytes"
  std::uint64_t fingerprint = 0;  // of its number and bytes, to say it once
};

struct CallsFile {
  bool missing = false;  // there is no such file (now)
  std::string problem;   // it could not be read: the reason; empty otherwise
  std::string date;      // the local date of its last change
  std::vector<ListedCall> calls;
  std::vector<BadLine> bad_lines;
};

// Reads the file at `path` by the guard's rule (never through a link): a
// regular file of at most kLargestFile bytes, and of it the bytes it held
// when it was opened (what a writer adds meanwhile is read the next time).
CallsFile read_calls_file(const std::string& path);

// The same for bytes in memory, changed on `date`.
CallsFile read_calls(std::string_view bytes, const std::string& date);

// The local date of a time, YYYY-MM-DD.
std::string local_date(std::int64_t seconds_since_epoch);

}  // namespace tsc::notify
