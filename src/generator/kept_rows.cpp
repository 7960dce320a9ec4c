#include "generator/kept_rows.h"

#include <cstring>

namespace tsc::generator {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// Each line is stored after its length, in two bytes.
constexpr std::size_t kLengthBytes = 2;
constexpr std::size_t kLongestLine = 0xFFFF;

void put_line(char* at, std::string_view line) {
  at[0] = static_cast<char>(line.size() >> 8);
  at[1] = static_cast<char>(line.size() & 0xFF);
  std::memcpy(at + kLengthBytes, line.data(), line.size());
}

}  // namespace

void KeptRows::push(std::string_view row, std::string_view json) {
  if (limit_ == 0) return;
  // A row and a JSON line stay far below this; a longer one is cut rather
  // than spill into the next call's room.
  row = row.substr(0, kLongestLine);
  json = json.substr(0, kLongestLine);
  std::size_t need = 2 * kLengthBytes + row.size() + json.size();
  if (blocks_.empty() || kBlockSize - blocks_.back().used < need) {
    Block block;
    block.bytes = std::make_unique<char[]>(need > kBlockSize ? need : kBlockSize);
    blocks_.push_back(std::move(block));
  }
  Block& last = blocks_.back();
  put_line(last.bytes.get() + last.used, row);
  put_line(last.bytes.get() + last.used + kLengthBytes + row.size(), json);
  last.used += need;
  if (++count_ > limit_) drop_oldest();
}

std::string_view KeptRows::take_line(std::size_t& at) {
  const char* bytes = blocks_.front().bytes.get() + at;
  std::size_t size = static_cast<std::size_t>(static_cast<unsigned char>(bytes[0])) << 8 |
                     static_cast<unsigned char>(bytes[1]);
  at += kLengthBytes + size;
  return std::string_view(bytes + kLengthBytes, size);
}

void KeptRows::drop_oldest() {
  std::string_view row, json;
  pop(row, json);
}

bool KeptRows::pop(std::string_view& row, std::string_view& json) {
  if (count_ == 0) return false;
  if (front_ == blocks_.front().used) {
    blocks_.pop_front();
    front_ = 0;
  }
  row = take_line(front_);
  json = take_line(front_);
  --count_;
  return true;
}

}  // namespace tsc::generator
