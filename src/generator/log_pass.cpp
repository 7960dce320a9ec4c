#include "generator/log_pass.h"

namespace tsc::generator {

CallStream::CallStream(ByteReader& log, std::string_view run_date) : log_(log), parser_(run_date) {}

const CallRecord* CallStream::next() {
  // The call handed out last closes only now, once its reader is done with it:
  // the next call counts its messages and downloads from 0.
  if (close_pending_) {
    parser_.close_call();
    close_pending_ = false;
  }
  while (!log_.at_end()) {
    std::string_view line = log_.read_line();
    // No call is open after a close, so the line after a separator line is
    // never taken as one that closes a call.
    if (parser_.call_open() && is_separator_line(line)) {
      close_pending_ = true;
      return &parser_.record();
    }
    parser_.handle_line(line);
  }
  if (!parser_.call_open()) return nullptr;
  close_pending_ = true;
  return &parser_.record();
}

}  // namespace tsc::generator
