/*
 * Serves bytes from the window between pos_ and end_, which refill() reloads from the file and the
 * memory constructor sets just once, an end mark cutting it short in both cases.
 */
#include "shared/byte_reader.h"

#include <cstring>

namespace tsc {
namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
}

ByteReader::ByteReader(InputFile& file)
    : file_(&file), buffer_(std::make_unique<char[]>(kBufferSize)) {
  pos_ = end_ = buffer_.get();
}

ByteReader::ByteReader(std::string_view bytes) {
  pos_ = bytes.data();
  const void* mark = std::memchr(bytes.data(), kEndOfFileMark, bytes.size());
  end_ = mark != nullptr ? static_cast<const char*>(mark) : bytes.data() + bytes.size();
  // There is no file behind memory, so refill() must stop here before it uses file_.
  ended_ = true;
}

bool ByteReader::refill() {
  if (ended_) return false;
  std::size_t n = file_->read(buffer_.get(), kBufferSize);
  if (n == 0) {
    ended_ = true;
    return false;
  }
  pos_ = buffer_.get();
  const void* mark = std::memchr(pos_, kEndOfFileMark, n);
  if (mark != nullptr) {
    end_ = static_cast<const char*>(mark);
    ended_ = true;
    // A mark as the very first byte leaves an empty window, which already counts as the end.
    return end_ != pos_;
  }
  end_ = pos_ + n;
  return true;
}

std::string_view ByteReader::file_name() const {
  if (file_ == nullptr) return {};
  return file_->name();
}

std::string_view ByteReader::buffered() {
  if (pos_ == end_) refill();
  return std::string_view(pos_, static_cast<std::size_t>(end_ - pos_));
}

}  // namespace tsc
