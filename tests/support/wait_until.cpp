/*
 * Polls a condition until it holds or a steady-clock deadline passes; the condition is tested
 * before the clock, so even zero seconds gives one look.
 */
#include "support/wait_until.h"

#include <chrono>
#include <thread>

namespace tsc::test {

bool wait_until(double seconds, const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace tsc::test
