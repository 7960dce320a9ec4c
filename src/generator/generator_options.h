#pragma once
// The options of a run: which node logs to read, which callers to leave out,
// how many of the last calls to list, and a JSON Lines file beside the
// display file. Arguments that are no option of the generator are passed
// over, as the program has always passed over its arguments.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "shared/command_line.h"

namespace tsc::generator {

// --last N, --hide NAME, --log FILE and --json FILE; --hide and --log repeatable.
inline constexpr OptionName kListingOptions[] = {{"--last"}, {"--hide"}, {"--log"}, {"--json"}};

struct GeneratorOptions {
  std::vector<std::string> logs;    // node logs in the order given; none: ACTIVITY.1
  std::optional<std::size_t> last;  // --last N
  std::vector<std::string> hidden;  // --hide NAME, as given
  std::string json_file;            // --json FILE; empty: none

  // Whether any option was given; without one the run is the board's own.
  bool any() const { return !logs.empty() || last || !hidden.empty() || !json_file.empty(); }
};

struct ReadOptions {
  GeneratorOptions options;
  std::vector<std::string> others;  // the arguments that are no generator option, in order
  std::string error;                // empty when the options are good
};

// Takes one of the listing options into `options`; the message for a wrong
// command line when its value is no good, else empty. For a program that reads
// the listing options among its own.
std::string take_listing_option(GeneratorOptions& options, const GivenOption& given);

// Reads the listing options out of the arguments after the program name.
ReadOptions read_generator_options(const std::vector<std::string>& args);

}  // namespace tsc::generator
