#pragma once
// Where the listed calls of a run go: the display file's rows, and the JSON
// lines when asked for.

#include "generator/call_record.h"

namespace tsc::generator {

class CallSink {
 public:
  virtual ~CallSink() = default;
  // One listed call, oldest first, from the log of board node `node`. The
  // record is valid only during the call.
  virtual void take(const CallRecord& call, int node) = 0;
};

}  // namespace tsc::generator
