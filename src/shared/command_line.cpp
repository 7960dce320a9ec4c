/*
 * Turns a program's arguments into recognised options, other arguments and at most one error, and
 * prints the help, version or refusal that follows from them. A program can answer a lone --help
 * or --version straight from argv, or read the whole line first, pass the result through
 * help_asked, and let answer_command_line decide whether the run goes ahead. No state is kept
 * between calls; the option table belongs to the caller.
 */
#include "shared/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/build_info.h"

namespace tsc {
namespace {

std::string_view summary_of(std::string_view program) {
  for (const build_info::ProgramSummary& s : build_info::kSummaries) {
    if (program == s.program) return s.summary;
  }
  return {};
}

// A full disk or a closed pipe is an error, not a silent success.
int print(const std::string& text, const char* program) {
  // Cleared so that a failure which sets no errno is reported as EIO, not as some older error.
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Output is buffered, so a full disk may show only at the flush; ferror also catches a write
  // that failed earlier.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
               std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

const OptionName* find_option(std::span<const OptionName> options, std::string_view name) {
  for (const OptionName& option : options) {
    // Without the empty check, an argument such as "=x", whose name part is empty, would match the
    // first option that has no second spelling.
    if (name == option.name || (!option.also.empty() && name == option.also)) return &option;
  }
  return nullptr;
}

bool looks_like_option(std::string_view arg) {
  // A lone "-" is no option and stays among the other arguments.
  return arg.size() > 1 && arg[0] == '-';
}

}  // namespace

std::string version_text(const ProgramHelp& help) {
  return std::string(help.name) + " " + build_info::kVersion + "\n";
}

std::string help_text(const ProgramHelp& help) {
  std::string text = help.name;
  const std::string_view summary = summary_of(help.name);
  if (!summary.empty()) text += " - " + std::string(summary);
  return text + "\n\n" + help.text;
}

int print_help(const ProgramHelp& help) {
  return print(help_text(help), help.name);
}

int print_version(const ProgramHelp& help) {
  return print(version_text(help), help.name);
}

std::optional<int> answer_help_or_version(int argc, char** argv, const ProgramHelp& help) {
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) return std::nullopt;
  const std::string_view word = argv[1];
  if (word == "--help") return print_help(help);
  if (word == "--version") return print_version(help);
  return std::nullopt;
}

CommandLine read_command_line(const std::vector<std::string>& args,
                              std::span<const OptionName> options, ReadRules rules) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Tested before the table lookup, since refuse_unknown would otherwise reject "--" itself.
    if (rules.double_dash_ends_options && arg == "--") {
      line.others.insert(line.others.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         args.end());
      break;
    }
    const std::size_t equals = arg.find('=');
    // Only the first "=" splits: "--json=a=b" gives the name "--json" and the value "a=b".
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const OptionName* option = find_option(options, name);
    if (option == nullptr) {
      if (rules.refuse_unknown && looks_like_option(arg)) {
        line.error = "unknown option '" + std::string(name) + "'";
        return line;
      }
      line.others.push_back(arg);
      continue;
    }
    if (!option->takes_value) {
      if (equals != std::string::npos) {
        line.error = std::string(name) + " takes no value";
        return line;
      }
      // The name is a view of the table's text, so that text must outlive the result.
      line.given.push_back({option->name, {}});
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    // Catches "--json=", an empty next argument and an option that ends the line.
    if (value.empty()) {
      line.error = std::string(name) + " needs a value";
      return line;
    }
    line.given.push_back({option->name, std::move(value)});
  }
  return line;
}

int refuse_command_line(const ProgramHelp& help, std::string_view message) {
  std::fprintf(stderr, "%s: %.*s\nTry '%s --help' for more.\n", help.name,
               static_cast<int>(message.size()), message.data(), help.name);
  return kWrongCommandLineStatus;
}

HelpAsked help_asked(const CommandLine& line) {
  for (const GivenOption& given : line.given) {
    if (given.name == "--help") return HelpAsked::help;
    if (given.name == "--version") return HelpAsked::version;
  }
  return HelpAsked::none;
}

std::optional<int> answer_command_line(const ProgramHelp& help, HelpAsked asked,
                                       std::string_view error) {
  // Help wins over an error: "--help --last" with no value still prints the help.
  if (asked == HelpAsked::help) return print_help(help);
  if (asked == HelpAsked::version) return print_version(help);
  if (!error.empty()) return refuse_command_line(help, error);
  return std::nullopt;
}

}  // namespace tsc
