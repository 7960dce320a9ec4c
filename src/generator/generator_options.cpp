#include "generator/generator_options.h"

#include <charconv>
#include <string_view>

namespace tsc::generator {
namespace {

constexpr std::string_view kOptionNames[] = {"--last", "--hide", "--log", "--json"};

bool is_option_name(std::string_view name) {
  for (std::string_view known : kOptionNames) {
    if (name == known) return true;
  }
  return false;
}

std::optional<std::size_t> count_of(std::string_view text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  std::from_chars_result r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

// Takes the option's value into the options; the error text when it is no good.
std::string take_value(GeneratorOptions& options, std::string_view name, const std::string& value) {
  if (value.empty()) return std::string(name) + " needs a value";
  if (name == "--last") {
    options.last = count_of(value);
    if (!options.last) return "--last needs a whole number of rows, not '" + value + "'";
  } else if (name == "--hide") {
    options.hidden.push_back(value);
  } else if (name == "--log") {
    options.logs.push_back(value);
  } else {
    options.json_file = value;
  }
  return {};
}

}  // namespace

ReadOptions read_generator_options(const std::vector<std::string>& args) {
  ReadOptions read;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::size_t equals = arg.find('=');
    std::string_view name = std::string_view(arg).substr(0, equals);
    if (!is_option_name(name)) {
      read.others.push_back(arg);
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    read.error = take_value(read.options, name, value);
    if (!read.error.empty()) return read;
  }
  return read;
}

}  // namespace tsc::generator
