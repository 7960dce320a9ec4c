#pragma once
// The last resort of a full-screen or interactive program whose body lets a
// failure escape that nothing else catches (memory running out, a fault of its
// own): the terminal is given back first, then the failure is named, then the
// program ends with a status of its own. Without it the program would abort
// with the terminal still raw, or still on the alternate screen.

#include <functional>
#include <string_view>

namespace tsc {

// The exit status after such a failure (EX_SOFTWARE of sysexits).
inline constexpr int kInternalFailureStatus = 70;

// Runs the body and returns its status. An exception that escapes it has
// unwound the body (so its terminal owners have put back what they changed);
// whatever the signal restore still holds is then put back too, one line
// "PROGRAM: internal failure: WHAT" goes to standard error, and the status is
// kInternalFailureStatus.
int run_with_last_resort(std::string_view program, const std::function<int()>& body);

}  // namespace tsc
