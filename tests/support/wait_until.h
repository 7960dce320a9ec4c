#pragma once
// Waiting for a state a program reaches in its own time (a file written, a
// line said, a descriptor set): looked at again and again up to a deadline,
// so that a loaded machine only makes the wait longer.

#include <functional>

namespace tsc::test {

// Waits up to `seconds` for `ready` to hold, looking every 20 ms.
bool wait_until(double seconds, const std::function<bool()>& ready);

}  // namespace tsc::test
