/*
 * Expands a log template in one pass from left to right, replacing the two date placeholders and
 * turning line ends into CR LF.
 */
#include "sample_log/sample_template.h"

namespace tsc::sample_log {
namespace {

constexpr std::string_view kDate = "{DATE}";
constexpr std::string_view kYesterday = "{YESTERDAY}";

}  // namespace

std::string fill_sample_template(std::string_view tmpl, std::string_view date,
                                 std::string_view yesterday) {
  std::string log;
  for (std::size_t i = 0; i < tmpl.size();) {
    // Inserted dates go straight to the output and are not scanned again, so braces in them would
    // be kept as text.
    if (tmpl.substr(i, kDate.size()) == kDate) {
      log += date;
      i += kDate.size();
    } else if (tmpl.substr(i, kYesterday.size()) == kYesterday) {
      log += yesterday;
      i += kYesterday.size();
    } else if (tmpl[i] == '\n') {
      log += "\r\n";
      ++i;
    } else if (tmpl[i] == '\r') {
      ++i;  // a template saved with CR LF still gives one line end
    } else {
      log += tmpl[i++];
    }
  }
  return log;
}

}  // namespace tsc::sample_log
