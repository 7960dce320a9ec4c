/*
 * Answers the help and version words from a ProgramHelp and the build_info data.
 * answer_help_or_version picks the word, print_help and print_version build the text, and both end
 * in print, whose result becomes the exit status.
 */
#include "shared/program_help.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "shared/build_info.h"

namespace tsc {
namespace {

std::string_view summary_of(std::string_view program) {
  for (const build_info::ProgramSummary& s : build_info::kSummaries) {
    if (program == s.program) return s.summary;
  }
  // With an empty summary, help_text leaves out the dash and shows the name alone.
  return {};
}

// A full disk or a closed pipe is an error, not a silent success.
int print(const std::string& text, const char* program) {
  // Cleared so that an earlier call's error is not reported as this one's; if it stays 0, the
  // message falls back to EIO.
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Output may sit in the buffer until the flush, so a failed write can first show here; ferror
  // also catches one that fwrite already met.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
               std::strerror(errno != 0 ? errno : EIO));
  return 1;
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

}  // namespace tsc
