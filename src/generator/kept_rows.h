#pragma once
// The last N listed calls of a run, kept as the lines they become (the caller
// row and, when asked for, the JSON line) until the logs end. The lines are
// packed one after another in blocks of 64 KiB, so what is kept costs little
// more than the lines themselves, and the oldest give their room back.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

namespace tsc::generator {

class KeptRows {
 public:
  explicit KeptRows(std::size_t limit) : limit_(limit) {}

  // Keeps one call's lines; beyond the limit the oldest call's go.
  void push(std::string_view row, std::string_view json);
  std::size_t size() const { return count_; }

  // The oldest kept call's lines, valid until the next push or pop; false
  // when none is left.
  bool pop(std::string_view& row, std::string_view& json);

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
  };
  void drop_oldest();
  std::string_view take_line(std::size_t& at);

  std::size_t limit_;
  std::size_t count_ = 0;
  std::deque<Block> blocks_;
  std::size_t front_ = 0;  // where the oldest call's lines start in the first block
};

}  // namespace tsc::generator
