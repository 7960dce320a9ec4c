/*
 * Packs the place of a failed operation into two 16-bit numbers when the stop is constructed, and
 * formats them as text only when the address is asked for.
 */
#include "shared/run_time_stop.h"

#include <cstdio>

namespace tsc {
namespace {

// Hashes only what follows the last slash, so building from another directory keeps the address;
// files with equal base names share it.
std::uint16_t file_id(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/') base = p + 1;
  }
  // FNV-1a folded to 16 bits: stable for a given file name.
  std::uint32_t h = 2166136261u;
  for (const char* p = base; *p != '\0'; ++p) {
    h ^= static_cast<unsigned char>(*p);
    h *= 16777619u;
  }
  return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFF));
}

}  // namespace

RunTimeStop::RunTimeStop(std::string text, SourcePlace where)
    : RunTimeStop(std::move(text), std::string(), where) {}

RunTimeStop::RunTimeStop(std::string text, std::string file, SourcePlace where)
    : RunTimeStop(std::move(text), std::move(file), 0, where) {}

// The shorter constructors end here; the line keeps its low 16 bits, so 65537 becomes 1.
RunTimeStop::RunTimeStop(std::string text, std::string file, int error, SourcePlace where)
    : text_(std::move(text)),
      file_(std::move(file)),
      error_(error),
      segment_(file_id(where.file)),
      offset_(static_cast<std::uint16_t>(where.line)) {}

std::string RunTimeStop::address() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", segment_, offset_);
  return buf;
}

std::string stop_message(const RunTimeStop& stop, std::string_view module) {
  std::string name(module);
  // Pads "ABC" with five spaces; a longer name stays whole.
  if (name.size() < 8) name.append(8 - name.size(), ' ');
  return stop.text() + " in module " + name + " at address " + stop.address();
}

}  // namespace tsc
