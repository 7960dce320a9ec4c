#pragma once
// The outside tools some tests drive (tmux, chromium, dosbox, mandoc, ...),
// found on PATH as the user's shell finds them. A test whose tool is missing
// skips and says which tool; `make test` lists every skip at its end.

#include <gtest/gtest.h>

#include "support/process.h"

// First thing in a test: skip it, naming the tool, when the tool is not on PATH.
#define TSC_SKIP_WITHOUT(tool)                                                      \
  do {                                                                              \
    if (::tsc::test::find_on_path(tool).empty())                                    \
      GTEST_SKIP() << "needs " << (tool)                                            \
                   << ", not found on PATH (tools/install-deps lists its package)"; \
  } while (false)
