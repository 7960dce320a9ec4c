#pragma once
// A message on standard error is one line of plain text, whatever the file
// names and answers it quotes hold: a newline in a path must not split it, and
// an escape sequence from a batch file must not reach the journal or the
// sysop's terminal.

#include <string>
#include <string_view>

namespace tsc {

// The bytes with every one outside printable ASCII written as \xNN.
std::string printable(std::string_view bytes);

}  // namespace tsc
