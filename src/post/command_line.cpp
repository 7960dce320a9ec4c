/*
 * Reads tsc-post's command line into PostOptions and reports the first fault as text instead of
 * throwing. One option table drives two readings: parse_post_options fills the fields, and
 * options_of_run lists the run's options in a uniform spelling for comparison. Each given option
 * goes either to the generator's listing parser or to take_option, and the rules that involve
 * several options are checked after all of them are in.
 */
#include "post/command_line.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "shared/command_line.h"
#include "show/command_line.h"

namespace tsc::post {
namespace {

// The false marks an option that takes no value, and a third entry is its short spelling. A name
// added here also needs a branch in take_option, which otherwise accepts it without effect.
constexpr OptionName kOwnOptions[] = {
    {"--drive"},         {"--program-dir"},       {"--activity-dir"},
    {"--screen"},        {"--write-board-batch"}, {"--refresh"},
    {"--marker", false}, {"--check", false},      {"--verbose", false, "-v"},
    {"--help", false},   {"--version", false},    {"--unit"},
};

// tsc-post's own options, the option of each output format, then the
// generator's listing options as bbstsc2 names them.
std::vector<OptionName> all_options() {
  std::vector<OptionName> options(std::begin(kOwnOptions), std::end(kOwnOptions));
  for (const show::OutputFormat& format : show::kOutputFormats) options.push_back({format.option});
  options.insert(options.end(), std::begin(generator::kListingOptions),
                 std::end(generator::kListingOptions));
  return options;
}

bool is_listing_option(std::string_view name) {
  for (const OptionName& option : generator::kListingOptions) {
    if (name == option.name) return true;
  }
  return false;
}

// Takes one of tsc-post's own options; the message for a wrong command line,
// else empty.
std::string take_option(PostOptions& options, std::string& refresh, const GivenOption& given) {
  const std::string_view name = given.name;
  // The pointer is null for a name that is no output format. A format's option stores its path
  // here and then matches none of the names below.
  if (std::string* output = show::output_path(options.outputs, name)) *output = given.value;
  if (name == "--drive") {
    std::string problem = add_drive(options.drives, given.value);
    if (!problem.empty()) return "--drive " + given.value + ": " + problem;
  }
  if (name == "--program-dir") options.program_dir = given.value;
  if (name == "--activity-dir") options.activity_dir = given.value;
  if (name == "--screen") options.screen = given.value;
  if (name == "--write-board-batch") options.board_batch = given.value;
  if (name == "--refresh") refresh = given.value;
  if (name == "--marker") options.marker = true;
  if (name == "--check") options.check = true;
  if (name == "--unit") options.unit = given.value;
  if (name == "--verbose") options.verbose = true;
  return {};
}

}  // namespace

ParsedOptions parse_post_options(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  PostOptions& options = parsed.options;
  static const std::vector<OptionName> options_known = all_options();
  const CommandLine line = read_command_line(args, options_known, {.refuse_unknown = true});
  // Asked for help, the sysop gets it whatever else the line holds.
  options.asked = help_asked(line);
  // On this return run_options is still empty, and no option has been stored or checked.
  if (options.asked != HelpAsked::none) return parsed;
  std::string refresh;
  for (const GivenOption& given : line.given) {
    parsed.error = is_listing_option(given.name)
                       ? generator::take_listing_option(options.listing, given)
                       : take_option(options, refresh, given);
    if (!parsed.error.empty()) return parsed;
  }
  // The reader's own error is looked at only after the options it did read were taken, so a bad
  // --drive value before an unknown option is the fault reported.
  parsed.error = line.error;
  if (parsed.error.empty() && !line.others.empty()) {
    parsed.error = "unexpected argument '" + line.others[0] + "'";
  }
  if (parsed.error.empty()) {
    // The refresh value waits in a local until now because it is judged together with the outputs.
    // This way --refresh may stand before or after the output option it goes with.
    parsed.error = show::take_refresh(refresh, options.outputs, options.output_settings);
  }
  if (parsed.error.empty() && options.check && !options.board_batch.empty()) {
    // Each check runs only while error is empty, so a later one can't overwrite the first message.
    parsed.error = "--check checks a run; --write-board-batch does nothing else";
  }
  if (parsed.error.empty() && !options.unit.empty() && !options.check) {
    parsed.error = "--unit names the units --check checks: give --check too";
  }
  options.run_options = options_of_run(args);
  return parsed;
}

std::vector<std::string> options_of_run(const std::vector<std::string>& args) {
  static const std::vector<OptionName> options_known = all_options();
  const CommandLine line = read_command_line(args, options_known, {.refuse_unknown = true});
  std::vector<std::string> run;
  for (const GivenOption& given : line.given) {
    const std::string_view name = given.name;
    if (name == "--check" || name == "--unit" || name == "--verbose" || name == "--marker") {
      continue;
    }
    // Both "--drive C=/srv/dosbox/c" and "--drive=C=/srv/dosbox/c" come out as
    // "--drive=C=/srv/dosbox/c", so two command lines can be compared as plain strings. Order and
    // repeats are kept.
    run.push_back(given.value.empty() ? std::string(name) : std::string(name) + "=" + given.value);
  }
  return run;
}

}  // namespace tsc::post
