#pragma once
// A CALLERS.BBS as the generator writes it, built here from the bytes of its
// fixed lines, so the tests read the real frame without running the generator.

#include <string>
#include <vector>

namespace tsc::show::test {

// The whole file: header block, the given caller rows, footer block; every
// line ended with CR LF. The header line carries `message`; the status field is
// "@1C@" and 12 blanks.
std::string callers_file(const std::vector<std::string>& caller_rows, const std::string& message);

// The two caller rows of the board's worked example (local mode off).
std::vector<std::string> example_caller_rows();

}  // namespace tsc::show::test
