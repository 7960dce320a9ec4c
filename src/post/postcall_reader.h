#pragma once
// Reading back the three answers from the POSTCALL.BAT that tsc-cfg wrote.
// Only the exact shape tsc-cfg writes is taken: a file that was edited by hand
// may no longer do what its answers say, so it is refused, naming the line.

#include <string>
#include <string_view>

#include "configure/postcall_batch.h"

namespace tsc::post {

struct AnswersRead {
  bool ok = false;
  configure::PostCallPaths answers;  // exactly as the sysop typed them
  int line = 0;                      // the line that is wrong (1-based) when not ok
  std::string problem;               // what is wrong with it
};

// The answers held by the bytes of a POSTCALL.BAT.
AnswersRead read_postcall_answers(std::string_view bytes);

// A line of the file as it may be shown in a message: bytes outside printable
// ASCII as \xNN, so the journal gets plain text.
std::string printable(std::string_view bytes);

}  // namespace tsc::post
