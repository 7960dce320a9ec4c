#include "generator/log_pass.h"

namespace tsc::generator {

void list_calls(LogLineReader& log, CallParser& parser, CallerRowWriter& rows) {
  while (!log.at_end()) {
    std::string_view line = log.read_line();
    if (parser.call_open() && is_separator_line(line)) {
      rows.write(parser.record());
      parser.close_call();
      if (log.at_end()) break;
      line = log.read_line();
    }
    parser.handle_line(line);
  }
  if (parser.call_open()) rows.write(parser.record());
}

}  // namespace tsc::generator
