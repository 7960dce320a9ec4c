#include "show/command_line.h"

#include <string_view>

#include "show/show_date.h"

namespace tsc::show {
namespace {

// Where each option with a value puts it.
std::string* option_target(ShowRequest& request, std::string_view name) {
  if (name == "--html") return &request.html_path;
  if (name == "--ansi") return &request.ansi_path;
  if (name == "--date") return &request.date;
  return nullptr;
}

}  // namespace

const char* usage_text() {
  return "usage: tsc-show [--html OUT.html] [--ansi OUT.ans] [--date MM/DD/YY] FILE\n";
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  ShowRequest& request = parsed.request;
  std::vector<std::string> files;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      request.help = true;
      return parsed;
    }
    std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    std::string* target = option_target(request, name);
    if (target == nullptr) {
      parsed.error = "unknown option '" + name + "'";
      return parsed;
    }
    if (equals != std::string::npos) {
      *target = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      *target = args[++i];
    } else {
      parsed.error = name + " needs a value";
      return parsed;
    }
    if (target->empty()) {
      parsed.error = name + " needs a value";
      return parsed;
    }
  }
  if (!request.date.empty() && !is_board_date(request.date)) {
    parsed.error = "--date wants MM/DD/YY, not '" + request.date + "'";
    return parsed;
  }
  if (files.size() != 1) {
    parsed.error = files.empty() ? "no display file named" : "one display file at a time";
    return parsed;
  }
  request.file = files[0];
  return parsed;
}

}  // namespace tsc::show
