#pragma once
// The pass over one activity log: every line through the call parser, and a
// call handed out whenever it closes, in the order of the log.

#include <string_view>

#include "generator/call_parser.h"
#include "generator/call_record.h"
#include "generator/log_line_reader.h"
#include "shared/text_file.h"

namespace tsc::generator {

// Reads the log up to the next call that closes. A separator line closes the
// open call (and is no line of the next one); a call still open at the end of
// the log closes there.
class CallStream {
 public:
  CallStream(ByteReader& log, std::string_view run_date);
  CallStream(const CallStream&) = delete;
  CallStream& operator=(const CallStream&) = delete;

  // The call that closed next, valid until the next call of next(); nullptr
  // once the log has no more calls.
  const CallRecord* next();

 private:
  LogLineReader log_;
  CallParser parser_;
  bool close_pending_ = false;  // the call handed out last is still open in the parser
};

}  // namespace tsc::generator
