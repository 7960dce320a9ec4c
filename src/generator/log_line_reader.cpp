#include "generator/log_line_reader.h"

#include <cstring>

namespace tsc::generator {
namespace {

constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;

}  // namespace

LogLineReader::LogLineReader(ByteReader& log)
    : log_(log), columns_(std::make_unique<char[]>(kLineColumns)) {}

void LogLineReader::append(const char* bytes, std::size_t count) {
  std::size_t room = kLineColumns - filled_;
  if (count > room) count = room;
  std::memcpy(columns_.get() + filled_, bytes, count);
  filled_ += count;
}

std::string_view LogLineReader::read_line() {
  filled_ = 0;
  bool after_kept_lf = false;
  for (;;) {
    std::string_view chunk = log_.buffered();
    if (chunk.empty()) break;  // the end of the data ends the last line
    const char* data = chunk.data();
    const char* cr = static_cast<const char*>(std::memchr(data, kCR, chunk.size()));
    std::size_t run = cr != nullptr ? static_cast<std::size_t>(cr - data) : chunk.size();
    if (run > 0) {
      // Only NULs within the first 120 bytes move later bytes into the columns.
      std::size_t head = run < kLineColumns ? run : kLineColumns;
      if (std::memchr(data, 0, head) == nullptr) {
        append(data, run);
      } else {
        for (std::size_t i = 0; i < run; ++i) {
          if (data[i] != 0) append(&data[i], 1);
        }
      }
      // A dropped NUL before the CR parts it from an LF.
      after_kept_lf = data[run - 1] == kLF;
    }
    if (cr == nullptr) {
      log_.skip(run);  // the line goes on in the next block of the log
      continue;
    }
    log_.skip(run + 1);
    if (after_kept_lf) {
      // A CR right after a kept LF is a character of the line as well.
      append(&kCR, 1);
      after_kept_lf = false;
      continue;
    }
    if (log_.peek() == kLF) log_.get();
    break;
  }
  std::memset(columns_.get() + filled_, ' ', kLineColumns - filled_);
  return std::string_view(columns_.get(), kLineColumns);
}

}  // namespace tsc::generator
