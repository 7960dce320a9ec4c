#pragma once
// Reads the bytes of a text file one at a time through a large buffer. A byte
// 0x1A ends the data, as the end of the file does: text files of the board may
// carry that old end-of-file mark, and nothing after it is read.

#include <cstddef>
#include <memory>
#include <string_view>

#include "shared/dos_file.h"

namespace tsc {

inline constexpr unsigned char kEndOfFileMark = 0x1A;

class ByteReader {
 public:
  explicit ByteReader(InputFile& file);
  // Reads from memory; used by tests and fuzzers.
  explicit ByteReader(std::string_view bytes);
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // The next byte without taking it, or -1 at the end of the data.
  int peek() {
    if (pos_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*pos_);
  }
  // Takes the next byte, or returns -1 at the end of the data.
  int get() {
    int c = peek();
    if (c >= 0) ++pos_;
    return c;
  }
  bool at_end() { return peek() < 0; }

  // The bytes buffered from the current position on (refilling first when
  // none are), stopping before an end mark: for readers that scan whole runs.
  std::string_view buffered();
  void skip(std::size_t n) { pos_ += n; }

  // The name of the file read, for a stop about its data; empty for memory.
  std::string_view file_name() const;

 private:
  bool refill();

  InputFile* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool ended_ = false;  // an end mark or the end of the file has been seen
};

}  // namespace tsc
