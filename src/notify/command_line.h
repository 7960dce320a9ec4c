#pragma once
// What the sysop asked tsc-notify for on its command line.

#include <string>
#include <vector>

#include "notify/messages.h"
#include "shared/command_line.h"

namespace tsc::notify {

struct NotifyOptions {
  std::string json_path;
  std::string state_path;
  std::string webhook_url;   // --webhook
  std::string webhook_file;  // --webhook-file
  Format format = Format::json;
  bool format_given = false;
  std::string ca_file;
  std::string command;              // --exec
  std::vector<std::string> hidden;  // --hide, upper-cased
  bool from_start = false;
  bool once = false;
  bool verbose = false;
  double timeout = 10;
  double first_wait = 2;
  double longest_wait = 300;
  int tries = 5;
  HelpAsked asked = HelpAsked::none;  // --help or --version, wherever it stands
};

struct ParsedNotifyOptions {
  NotifyOptions options;
  std::string error;  // why the command line is wrong; empty when it is good
};

// Reads the arguments after the program name.
ParsedNotifyOptions parse_notify_options(const std::vector<std::string>& args);

}  // namespace tsc::notify
