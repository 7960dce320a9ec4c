#pragma once
// Where in the source an operation was called from, for the address of a
// run-time stop. As a default argument it names the caller's line.

namespace tsc {

struct SourcePlace {
  const char* file = "";
  unsigned line = 0;

  static constexpr SourcePlace here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

}  // namespace tsc
