/*
 * Turns the program's arguments into NotifyOptions or one message saying why they are wrong. The
 * shared reader splits the arguments by the table of names, take_option stores the given ones in
 * turn, and the first fault ends the work. A request for help or version is settled before that,
 * and whole_line_problem comes last because it weighs options against each other.
 */
#include "notify/command_line.h"

#include <cstdlib>
#include <string_view>

#include "shared/command_line.h"

namespace tsc::notify {
namespace {

// The names marked false are those take_option reads no value for. A name added here needs a line
// there as well, or it has no effect.
constexpr OptionName kOptions[] = {
    {"--json"},
    {"--state"},
    {"--webhook"},
    {"--webhook-file"},
    {"--format"},
    {"--ca-file"},
    {"--exec"},
    {"--hide"},
    {"--timeout"},
    {"--first-wait"},
    {"--longest-wait"},
    {"--tries"},
    {"--from-start", false},
    {"--once", false},
    {"--verbose", false, "-v"},
    {"--help", false},
    {"--version", false},
};

// The message in take_seconds spells out both limits and must change with them.
constexpr double kFewestSeconds = 0.01;
constexpr double kMostSeconds = 86400;

// Seconds, whole or with a fraction: empty and `seconds` set, or the message.
std::string take_seconds(const GivenOption& given, double& seconds) {
  const std::string& v = given.value;
  char* end = nullptr;
  const double value = std::strtod(v.c_str(), &end);
  // strtod also takes signs, exponents and inf, which this refuses. 1.2.3 passes here, but strtod
  // stops at the second point and the end test catches it; an empty value reads as 0 and is too
  // small.
  const bool plain = v.find_first_not_of("0123456789.") == std::string::npos;
  if (!plain || end != v.c_str() + v.size() || value < kFewestSeconds || value > kMostSeconds) {
    return std::string(given.name) + " needs seconds from 0.01 to 86400, not '" + v + "'";
  }
  seconds = value;
  return {};
}

std::string take_tries(const GivenOption& given, int& tries) {
  const std::string& v = given.value;
  // Four digits are enough for 1000 and keep atoi from overflowing; anything else becomes 0, which
  // the range refuses.
  const bool digits =
      !v.empty() && v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos;
  const int value = digits ? std::atoi(v.c_str()) : 0;
  if (value < 1 || value > 1000) {
    return "--tries needs a whole number from 1 to 1000, not '" + v + "'";
  }
  tries = value;
  return {};
}

std::string upper_cased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// An option given twice keeps its last value, except --hide, which adds to the list.
std::string take_option(NotifyOptions& o, const GivenOption& given) {
  const std::string_view name = given.name;
  const std::string& value = given.value;
  if (name == "--json") o.json_path = value;
  if (name == "--state") o.state_path = value;
  if (name == "--webhook") o.webhook_url = value;
  if (name == "--webhook-file") o.webhook_file = value;
  if (name == "--ca-file") o.ca_file = value;
  if (name == "--exec") o.command = value;
  if (name == "--hide") o.hidden.push_back(upper_cased(value));
  if (name == "--from-start") o.from_start = true;
  if (name == "--once") o.once = true;
  if (name == "--verbose") o.verbose = true;
  if (name == "--format") {
    // The default is json too, so only this tells a chosen format from an unset one.
    o.format_given = true;
    if (!format_named(value, o.format)) {
      return "--format is discord, slack, matrix or json, not '" + value + "'";
    }
  }
  if (name == "--timeout") return take_seconds(given, o.timeout);
  if (name == "--first-wait") return take_seconds(given, o.first_wait);
  if (name == "--longest-wait") return take_seconds(given, o.longest_wait);
  if (name == "--tries") return take_tries(given, o.tries);
  return {};
}

// What a whole, well-read command line may still lack or hold too much of.
std::string whole_line_problem(const NotifyOptions& o) {
  if (o.json_path.empty()) return "--json FILE is needed: the JSON file the bridge writes";
  if (o.state_path.empty()) return "--state FILE is needed: where tsc-notify keeps what it sent";
  if (!o.webhook_url.empty() && !o.webhook_file.empty()) {
    return "--webhook and --webhook-file both name the webhook; give one";
  }
  // Defaults count here: --first-wait 400 alone fails against the longest wait of 300.
  if (o.longest_wait < o.first_wait) return "--longest-wait is shorter than --first-wait";
  return {};
}

}  // namespace

ParsedNotifyOptions parse_notify_options(const std::vector<std::string>& args) {
  ParsedNotifyOptions parsed;
  NotifyOptions& o = parsed.options;
  const CommandLine line = read_command_line(args, kOptions, {.refuse_unknown = true});
  o.asked = help_asked(line);
  // Help is answered even on a faulty line, and the other options then keep their defaults.
  if (o.asked != HelpAsked::none) return parsed;
  for (const GivenOption& given : line.given) {
    parsed.error = take_option(o, given);
    if (!parsed.error.empty()) return parsed;
  }
  parsed.error = line.error;
  if (parsed.error.empty() && !line.others.empty()) {
    parsed.error = "unexpected argument '" + line.others[0] + "'";
  }
  if (parsed.error.empty()) parsed.error = whole_line_problem(o);
  return parsed;
}

}  // namespace tsc::notify
