/*
 * Turns the arguments into a ShowRequest or one error text, and holds the rules for dates and
 * refresh times. parse_command_line first stores the option values unchecked, then checks the
 * date, the refresh and the number of files in that order, stopping at the first thing wrong. A
 * caller must look at help first and then at the error before it uses the rest of the request.
 */
#include "show/command_line.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "shared/ascii_case.h"
#include "shared/command_line.h"

namespace tsc::show {
namespace {

// The option of each output format, then tsc-show's own.
std::vector<OptionName> all_options() {
  std::vector<OptionName> options;
  for (const OutputFormat& format : kOutputFormats) options.push_back({format.option});
  for (const OptionName& own : {OptionName{"--date"}, OptionName{"--refresh"},
                                OptionName{"--stdout", false}, OptionName{"--help", false, "-h"}}) {
    options.push_back(own);
  }
  return options;
}

// Where each option with a value puts it.
std::string* option_target(ShowRequest& request, std::string_view name) {
  // Any name that is neither an output format nor --date lands on the refresh, so --help and
  // --stdout must be dealt with before this is called.
  if (std::string* output = output_path(request.outputs, name)) return output;
  if (name == "--date") return &request.date;
  return &request.refresh;
}

// This is 86400; the message in take_refresh and the help text spell the number out and must
// change with it.
constexpr int kLongestRefresh = 24 * 60 * 60;

// Seconds from 1 to a day, or 0 for any other text.
int refresh_seconds(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no leading blank or plus sign and reports overflow, and the test against the
  // end refuses "10s"; "-5" parses but falls below 1.
  std::from_chars_result r = std::from_chars(text.data(), end, value);
  if (r.ec != std::errc() || r.ptr != end || value < 1 || value > kLongestRefresh) return 0;
  return value;
}

// Both bytes must already be known to be digits: "07" read at 0 gives 0 * 10 + 7 = 7.
int two_digits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  ShowRequest& request = parsed.request;
  static const std::vector<OptionName> options = all_options();
  const CommandLine line =
      read_command_line(args, options, {.refuse_unknown = true, .double_dash_ends_options = true});
  for (const GivenOption& given : line.given) {
    // Help wins over an error in line.error, which is looked at only after this loop.
    if (given.name == "--help") {
      request.help = true;
      return parsed;
    }
    if (given.name == "--stdout") {
      request.to_standard_output = true;
      continue;
    }
    *option_target(request, given.name) = given.value;
  }
  if (!line.error.empty()) {
    parsed.error = line.error;
    return parsed;
  }
  const std::vector<std::string>& files = line.others;
  if (!request.date.empty() && !is_board_date(request.date)) {
    parsed.error = "--date wants MM/DD/YY, not '" + request.date + "'";
    return parsed;
  }
  // Checked once all options are in, so --refresh may stand before --html.
  parsed.error = take_refresh(request.refresh, request.outputs, request.output_settings);
  if (!parsed.error.empty()) return parsed;
  if (files.size() != 1) {
    parsed.error = files.empty() ? "no display file named" : "one display file at a time";
    return parsed;
  }
  request.file = files[0];
  return parsed;
}

bool shows_on_standard_output(const ShowRequest& request) {
  return request.to_standard_output || !any_output(request.outputs);
}

std::string take_refresh(const std::string& refresh, const OutputPaths& outputs,
                         OutputSettings& settings) {
  int& seconds = settings.refresh_seconds;
  seconds = 0;
  if (refresh.empty()) return "";
  seconds = refresh_seconds(refresh);
  if (seconds == 0) {
    return "--refresh wants a whole number of seconds from 1 to 86400, not '" + refresh + "'";
  }
  const OutputFormat& page = kOutputFormats[kWebPage];
  if (outputs[kWebPage].empty()) {
    return "--refresh is for the " + std::string(page.name) + ": give " + std::string(page.option) +
           " too";
  }
  return "";
}

std::string board_date(const std::tm& date) {
  char buf[16];
  // tm_mon counts from 0 and tm_year from 1900: a tm_year of 125 gives 2025 % 100 = 25.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", (date.tm_mon + 1) % 100, date.tm_mday % 100,
                (date.tm_year + 1900) % 100);
  return buf;
}

std::string today_board_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return board_date(local);
}

bool is_board_date(std::string_view text) {
  // The length is tested first, so each index used below lies inside the text.
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
  for (std::size_t at : {0, 1, 3, 4, 6, 7}) {
    if (!is_digit(text[at])) return false;
  }
  int month = two_digits(text, 0);
  int day = two_digits(text, 3);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace tsc::show
