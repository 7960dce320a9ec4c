#pragma once
// A Platform for tests: the keys come from a script, every screen the viewer
// shows while it waits is kept, pauses and bells are counted. Running out of
// keys fails the test and throws, so a dialogue that would wait for ever ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "viewer/screen/cell_grid.h"
#include "viewer/screen/platform.h"

namespace tsc::viewer::test {

inline Key ordinary(unsigned char code) {
  return Key{code, false};
}
inline Key extended(std::uint8_t scan_code) {
  return Key{scan_code, true};
}
// One ordinary key per byte.
inline std::vector<Key> typed(std::string_view text) {
  std::vector<Key> keys;
  for (const char c : text) keys.push_back(ordinary(static_cast<unsigned char>(c)));
  return keys;
}

// In a script: the reader ends the viewer here from outside its keys (Ctrl-C
// on a terminal), so the key read throws ReaderEnds. No real key is a NUL.
inline constexpr Key kReaderEnds{0, false};

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

class ScriptedPlatform : public Platform {
 public:
  explicit ScriptedPlatform(std::vector<Key> keys = {}, bool colour = true)
      : keys_(keys.begin(), keys.end()), colour_(colour) {}

  void add(Key key) { keys_.push_back(key); }
  void add(const std::vector<Key>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  std::size_t keys_left() const { return keys_.size(); }

  Key read_key(const CellGrid& grid) override {
    shown.push_back(grid);
    if (keys_.empty()) {
      ADD_FAILURE() << "the viewer waited for a key after the script had ended";
      throw KeysRanOut();
    }
    const Key key = keys_.front();
    if (key == kReaderEnds) throw ReaderEnds{};
    keys_.pop_front();
    return key;
  }

  // A key is waiting while the script has one, except for the first
  // quiet_polls questions, which say no (the reader has not pressed it yet).
  bool key_waiting(const CellGrid&) override {
    ++polls;
    if (quiet_polls > 0) {
      --quiet_polls;
      return false;
    }
    if (!keys_.empty() && keys_.front() == kReaderEnds) throw ReaderEnds{};
    return !keys_.empty();
  }

  void pause_ms(const CellGrid& grid, int ms) override {
    shown.push_back(grid);
    pauses.push_back(ms);
  }
  void bell() override { ++bells; }
  bool colour_display() const override { return colour_; }

  // The screen as it stood at every key wait and pause, in order.
  std::vector<CellGrid> shown;
  std::vector<int> pauses;
  int bells = 0;
  int polls = 0;
  int quiet_polls = 0;

 private:
  std::deque<Key> keys_;
  bool colour_;
};

}  // namespace tsc::viewer::test
