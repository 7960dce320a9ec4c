/*
 * Turns the listing options of the command line into GeneratorOptions, one at a time, and stops at
 * the first value it cannot use. Errors travel as text, with an empty string for success.
 */
#include "generator/generator_options.h"

#include <charconv>
#include <string_view>

namespace tsc::generator {
namespace {

// The whole text must be a number that fits: "10" gives 10, while "", "10x" and "-1" give nothing.
std::optional<std::size_t> count_of(std::string_view text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  std::from_chars_result r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::string take_listing_option(GeneratorOptions& options, const GivenOption& given) {
  if (given.name == "--last") {
    // A repeated --last replaces the earlier one, whereas --hide and --log add up.
    options.last = count_of(given.value);
    if (!options.last) return "--last needs a whole number of rows, not '" + given.value + "'";
  } else if (given.name == "--hide") {
    options.hidden.push_back(given.value);
  } else if (given.name == "--log") {
    options.logs.push_back(given.value);
  } else if (given.name == "--json") {
    options.json_file = given.value;
  }
  return {};
}

ReadOptions read_generator_options(const std::vector<std::string>& args) {
  CommandLine line = read_command_line(args, kListingOptions);
  ReadOptions read;
  for (const GivenOption& given : line.given) {
    read.error = take_listing_option(read.options, given);
    if (!read.error.empty()) return read;
  }
  read.others = std::move(line.others);
  read.error = std::move(line.error);
  return read;
}

}  // namespace tsc::generator
