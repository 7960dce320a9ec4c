#pragma once
// The board's text files, read and written the way its programs always have.
// A byte 0x1A ends the data, as the end of the file does: text files of the
// board may carry that old end-of-file mark, and nothing after it is read.
// Values are read one item at a time: a comma or a line end ends an unquoted
// value, double quotes protect commas and line ends. Every line written ends
// with CR LF, and no end-of-file byte is added.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shared/dos_file.h"
#include "shared/run_time_stop.h"

namespace tsc {

inline constexpr char kCR = 0x0D;
inline constexpr char kLF = 0x0A;
inline constexpr unsigned char kEndOfFileMark = 0x1A;

// The most bytes a string holds; the rest of a longer item is read past.
inline constexpr std::size_t kMaxStringLength = 255;

inline constexpr std::size_t kLargeReadBuffer = 256 * 1024;
inline constexpr std::size_t kSmallReadBuffer = 4 * 1024;

// Bytes that can be read at any offset, by several threads at once: a log
// listed in pieces side by side.
class ByteSource {
 public:
  // Up to `size` bytes from `offset` on into `buf`; 0 at the end of the
  // bytes. A failure is the run-time stop, naming the source.
  virtual std::size_t read_at(std::uint64_t offset, char* buf, std::size_t size) const = 0;
  // The name for a stop about the bytes; empty for memory.
  virtual std::string_view source_name() const = 0;

 protected:
  ~ByteSource() = default;
};

// Reads the bytes of a text file one at a time through a buffer, up to the
// end of its data.
class ByteReader {
 public:
  // Where a stretch read from a ByteSource ends: at the end of its bytes.
  static constexpr std::uint64_t kToEnd = static_cast<std::uint64_t>(-1);
  // Through a buffer of `buffer_size` bytes: large for a log, small for a
  // file of a few items.
  explicit ByteReader(InputFile& file, std::size_t buffer_size = kLargeReadBuffer);
  // Reads from memory; used by tests and fuzzers. With a block size, the bytes
  // are handed out in blocks of that size, as a file's are by its buffer, so
  // that a reader's handling of block edges can be tried in memory.
  explicit ByteReader(std::string_view bytes, std::size_t block_size = 0);
  // Reads the stretch [from, to) of `source` as the whole data, in blocks of
  // `buffer_size` bytes through `buffer`, which the caller keeps meanwhile
  // (a thread reads piece after piece through one buffer). Its positions
  // count from `from`.
  ByteReader(const ByteSource& source, std::uint64_t from, std::uint64_t to, char* buffer,
             std::size_t buffer_size);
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
  // How many bytes of the data come before the current position.
  std::uint64_t position() const {
    return before_block_ + static_cast<std::uint64_t>(pos_ - block_start_);
  }

  // The name of the file read, for a stop about its data; empty for memory.
  std::string_view file_name() const;
  // Whether the data ended at an end mark (0x1A), rather than at the end of
  // the bytes: nothing after it counts.
  bool ended_at_mark() const { return ended_at_mark_; }

 private:
  bool refill();

  InputFile* file_ = nullptr;
  const ByteSource* source_ = nullptr;
  std::uint64_t source_at_ = 0;  // the source's next offset to read
  std::uint64_t source_to_ = 0;  // where its stretch ends
  std::unique_ptr<char[]> buffer_;
  char* block_ = nullptr;  // where blocks are read to: buffer_'s, or the caller's
  const char* block_start_ = nullptr;
  std::uint64_t before_block_ = 0;  // the bytes of the blocks before this one
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  std::string_view memory_;     // memory in blocks: the bytes not yet in the buffer
  std::size_t block_size_ = 0;  // the size of a block read
  bool ended_ = false;          // an end mark or the end of the data has been seen
  bool ended_at_mark_ = false;  // an end mark has been seen
};

// One text item, its first kMaxStringLength bytes. At the end of the data: the
// run-time stop "Input past end of file".
std::string read_text_item(ByteReader& in, SourcePlace where = SourcePlace::here());

// One number item; a value that does not begin with a number is 0. At the end
// of the data: the run-time stop "Input past end of file".
double read_number_item(ByteReader& in, SourcePlace where = SourcePlace::here());

// Reads the number at the start of `text`: optional sign, digits, decimal point,
// exponent (E or D); with `radix_prefixes`, also &H hexadecimal and &O octal.
// Sets *used to the bytes taken (0 when no number starts there, giving 0).
double parse_number_prefix(std::string_view text, bool radix_prefixes, std::size_t* used);

// A text value exactly as it is, then CR LF.
void print_text_line(OutputFile& out, std::string_view text,
                     SourcePlace where = SourcePlace::here());

// A number as the sign column (blank or "-"), its digits and one blank, then CR LF.
void print_number_line(OutputFile& out, double value, SourcePlace where = SourcePlace::here());

// The number in that form, without the line end: 0 is " 0 ", -3 is "-3 ".
std::string number_text(double value);

}  // namespace tsc
