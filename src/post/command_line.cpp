#include "post/command_line.h"

#include <string_view>

namespace tsc::post {
namespace {

// Where each option with a value puts it (nullptr for --drive, which adds).
bool takes_value(std::string_view name) {
  return name == "--program-dir" || name == "--activity-dir" || name == "--screen" ||
         name == "--drive" || name == "--write-board-batch";
}

void set_value(PostOptions& options, std::string_view name, std::string value) {
  if (name == "--program-dir") options.program_dir = std::move(value);
  if (name == "--activity-dir") options.activity_dir = std::move(value);
  if (name == "--screen") options.screen = std::move(value);
  if (name == "--drive") options.drives.push_back(std::move(value));
  if (name == "--write-board-batch") options.board_batch = std::move(value);
}

}  // namespace

ParsedOptions parse_post_options(const std::vector<std::string>& all_args) {
  ParsedOptions parsed;
  PostOptions& options = parsed.options;
  generator::ReadOptions listing = generator::read_generator_options(all_args);
  options.listing = listing.options;
  if (!listing.error.empty()) {
    parsed.error = listing.error;
    return parsed;
  }
  const std::vector<std::string>& args = listing.others;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") {
      options.help = true;
      return parsed;
    }
    if (arg == "--version") {
      options.version = true;
      return parsed;
    }
    if (arg == "--marker") {
      options.marker = true;
      continue;
    }
    if (arg == "-v" || arg == "--verbose") {
      options.verbose = true;
      continue;
    }
    std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    if (!takes_value(name)) {
      parsed.error = arg.size() > 0 && arg[0] == '-' ? "unknown option '" + name + "'"
                                                     : "unexpected argument '" + arg + "'";
      return parsed;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    if (value.empty()) {
      parsed.error = name + " needs a value";
      return parsed;
    }
    set_value(options, name, std::move(value));
  }
  return parsed;
}

}  // namespace tsc::post
