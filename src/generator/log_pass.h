#pragma once
// The pass over the activity log: every line through the call parser, and a
// caller row for every call when it closes, in the order of the log.

#include "generator/call_parser.h"
#include "generator/caller_row.h"
#include "generator/log_line_reader.h"

namespace tsc::generator {

// Reads the log to the end of its data. A separator line closes the open call
// and the line after it is taken at once, without the separator test; a call
// still open at the end of the log gets its row too.
void list_calls(LogLineReader& log, CallParser& parser, CallerRowWriter& rows);

}  // namespace tsc::generator
