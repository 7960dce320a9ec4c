#include "shared/last_resort.h"

#include <cstdio>
#include <exception>

#include "shared/signal_restore.h"

namespace tsc {

int run_with_last_resort(std::string_view program, const std::function<int()>& body) {
  // Copied while the exception lives; no allocation, as memory may be short.
  char what[256] = "unknown failure";
  try {
    return body();
  } catch (const std::exception& e) {
    std::snprintf(what, sizeof what, "%s", e.what());
  } catch (...) {
  }
  restore_terminal_now();
  std::fprintf(stderr, "%.*s: internal failure: %s\n", static_cast<int>(program.size()),
               program.data(), what);
  return kInternalFailureStatus;
}

}  // namespace tsc
