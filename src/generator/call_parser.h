#pragma once
// Follows the calls of the activity log line by line. A line that holds the
// run date opens a call; the lines after it add to its messages and downloads
// and set its letters, and the time at the start of every line sets its
// minutes. Every test is a plain, case-sensitive byte comparison within the
// line buffer's 120 columns.

#include <string>
#include <string_view>

#include "generator/call_record.h"
#include "generator/log_columns.h"

namespace tsc::generator {

// Whether the line is a separator line: 52 dashes in a row.
bool is_separator_line(std::string_view line);

class CallParser {
 public:
  explicit CallParser(std::string_view run_date);
  CallParser(const CallParser&) = delete;
  CallParser& operator=(const CallParser&) = delete;

  // The line steps for one line of the log (a separator line that closes a
  // call never reaches them).
  void handle_line(std::string_view line);

  bool call_open() const { return record_.in_call; }
  const CallRecord& record() const { return record_; }

  // Ends the open call once its row has been written: the next call counts
  // its messages and downloads from 0.
  void close_call();

 private:
  bool is_call_start_line(std::string_view line) const;
  void take_call_start(std::string_view line);
  void apply_time_rule(std::string_view line);

  std::string run_date_;
  LogText run_date_text_;  // searched for by its "/"
  CallRecord record_;
};

}  // namespace tsc::generator
