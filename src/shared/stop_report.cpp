/*
 * Runs a program's body and turns a run-time stop or exhausted memory into a message and an exit
 * code; other exceptions pass through.
 */
#include "shared/stop_report.h"

#include <unistd.h>

#include <new>
#include <string>

namespace tsc {

int report_stop(Console& console, const RunTimeStop& stop, std::string_view module) {
  std::string message = stop_message(stop, module);
  if (!console.at_line_start()) console.write_line("");
  console.write_line(message);
  // Both ends must be terminals, or a redirected run would wait for a key.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    console.write_line("");
    console.write("Hit any key to return to system");
    console.wait_for_key();
    console.write_line("");
  }
  if (console.end()) {
    // The alternate screen is gone with the message on it: say it again.
    message.push_back('\n');
    Console plain(console.fd(), false, false);
    plain.write(message);
  }
  return kStopExitCode;
}

int run_with_stop(Console& console, std::string_view module, const std::function<int()>& body) {
  try {
    return body();
  } catch (const RunTimeStop& stop) {
    return report_stop(console, stop, module);
  } catch (const std::bad_alloc&) {
    // The address shown is this line's, since bad_alloc does not say where the allocation failed.
    return report_stop(console, RunTimeStop(kOutOfMemory), module);
  }
}

}  // namespace tsc
