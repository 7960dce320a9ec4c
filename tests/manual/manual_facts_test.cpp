// The built-in manual against the programs it describes, so that a fact lives
// in one place and the manual follows it:
// - every option a program's --help names is listed in that program's section
//   of the manual, under the same spelling, and the section lists no other;
// - every option the manual mentions anywhere is one a program has;
// - every run-time stop text the code can produce has an entry in "Messages
//   and what to do";
// - the information box and the list of programs give each shipped program
//   of the board (all but tsc-notify) its one-line summary from
//   man/summaries.txt.
// The programs are the built executables, started with --help; the stop texts
// come from the failure-text table the programs use; the manual is its source.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "manual/manual_source_reader.h"
#include "shared/dos_file.h"
#include "shared/run_time_stop.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

const std::string kMessagesSection = "Messages and what to do";

// Where an option list of the manual stands: five blanks, then the option.
const std::string kEntryIndent(5, ' ');

struct Program {
  std::string name;
  std::string summary;
};

std::string whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The programs the package ships, from the one list of their summaries. All
// but tsc-sample-log, which only makes up a log to try them with: the README
// and its man page describe it, and the information box's ten lines are the
// five programs'.
std::vector<Program> shipped_programs() {
  std::vector<Program> programs;
  std::istringstream lines(whole_file(TSC_SOURCE_DIR "/man/summaries.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos || line.starts_with("tsc-sample-log ")) continue;
    programs.push_back({line.substr(0, dash), line.substr(dash + 3)});
  }
  EXPECT_GE(programs.size(), 4u);
  return programs;
}

bool option_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The option that starts at text[i] ("-v", "--write-board-batch"), or "" when
// none does: one or two dashes, then a letter. A bare "--" is not one.
std::string option_at(const std::string& text, std::size_t i) {
  std::size_t j = i;
  while (j < text.size() && j < i + 2 && text[j] == '-') ++j;
  if (j == i || j >= text.size() || !letter(text[j])) return "";
  while (j < text.size() && option_char(text[j])) ++j;
  return text.substr(i, j - i);
}

// Every option word in a text: at the start of a line or after a blank, "[",
// "|", "(", "," or an opening quote.
std::set<std::string> options_in(const std::string& text, bool double_dash_only) {
  std::set<std::string> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '-') continue;
    if (i > 0 && std::string(" \t\n[|(,\"'").find(text[i - 1]) == std::string::npos) continue;
    const std::string option = option_at(text, i);
    if (option.empty() || (double_dash_only && !option.starts_with("--"))) continue;
    found.insert(option);
    i += option.size() - 1;
  }
  return found;
}

// The options a section lists: its lines that start with five blanks and an
// option, with the further spellings after ", " ("-h, --help").
std::set<std::string> listed_options(const SourceSection& section) {
  std::set<std::string> listed;
  for (const std::string& line : section.lines) {
    if (!line.starts_with(kEntryIndent) || line.size() <= kEntryIndent.size()) continue;
    std::size_t at = kEntryIndent.size();
    for (;;) {
      const std::string option = option_at(line, at);
      if (option.empty()) break;
      listed.insert(option);
      at += option.size();
      if (line.compare(at, 2, ", ") != 0) break;
      at += 2;
    }
  }
  return listed;
}

std::string help_of(const std::string& program) {
  const RunResult help = run_program(bin_path(program), {"--help"});
  EXPECT_EQ(help.exit_code, 0) << program << " --help: " << help.err;
  EXPECT_FALSE(help.out.empty()) << program << " --help wrote nothing";
  return help.out;
}

// The one section whose menu name names the program.
const SourceSection* section_of(const ManualSource& manual, const std::string& program) {
  const SourceSection* found = nullptr;
  for (const SourceSection& section : manual.sections) {
    if (section.name.find(program) == std::string::npos) continue;
    EXPECT_EQ(found, nullptr) << program << " is named by two sections";
    found = &section;
  }
  return found;
}

std::string joined(const std::set<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::set<std::string> missing_from(const std::set<std::string>& wanted,
                                   const std::set<std::string>& have) {
  std::set<std::string> missing;
  for (const std::string& w : wanted) {
    if (!have.contains(w)) missing.insert(w);
  }
  return missing;
}

TEST(ManualFacts, EachProgramsOptionsAreListedInItsSectionAndNoOthers) {
  const ManualSource manual = read_manual_source(shipped_manual_path());
  for (const Program& program : shipped_programs()) {
    SCOPED_TRACE(program.name);
    const SourceSection* section = section_of(manual, program.name);
    ASSERT_NE(section, nullptr) << "no section of the manual names " << program.name;
    const std::set<std::string> in_help = options_in(help_of(program.name), false);
    const std::set<std::string> in_manual = listed_options(*section);
    EXPECT_FALSE(in_help.empty());
    EXPECT_EQ(joined(missing_from(in_help, in_manual)), "")
        << "in --help but not listed in \"" << section->name << "\"";
    EXPECT_EQ(joined(missing_from(in_manual, in_help)), "")
        << "listed in \"" << section->name << "\" but not in --help";
  }
}

TEST(ManualFacts, EveryOptionTheManualMentionsIsOneAProgramHas) {
  const ManualSource manual = read_manual_source(shipped_manual_path());
  std::set<std::string> real;
  for (const Program& program : shipped_programs()) {
    for (const std::string& option : options_in(help_of(program.name), false)) real.insert(option);
  }
  for (std::size_t n = 1; n <= manual.lines.size(); ++n) {
    for (const std::string& option : options_in(manual.lines[n - 1], true)) {
      EXPECT_TRUE(real.contains(option)) << "manual line " << n << " names " << option
                                         << ", which no program has: " << manual.lines[n - 1];
    }
  }
}

// Every text a run-time stop can show, read from the code: the failure-text
// table over every errno, the texts named on their own, and any stop thrown
// with a text of its own in the sources.
std::set<std::string> stop_texts() {
  std::set<std::string> texts{kInputPastEnd, kFileNotFound, kOutOfMemory};
  for (int err = 0; err < 4096; ++err) texts.insert(dos_error_text(err));
  TempDir dir;
  texts.insert(dos_open_error_text(ENOENT, dir.file("missing")));
  texts.insert(dos_open_error_text(ENOENT, dir.file("no-such-directory/missing")));
  const std::string thrown = "RunTimeStop(\"";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TSC_SOURCE_DIR "/src")) {
    if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
    const std::string code = whole_file(entry.path().string());
    for (std::size_t at = code.find(thrown); at != std::string::npos;
         at = code.find(thrown, at + 1)) {
      const std::size_t from = at + thrown.size();
      texts.insert(code.substr(from, code.find('"', from) - from));
    }
  }
  return texts;
}

TEST(ManualFacts, EveryRunTimeStopTextHasAnEntryWithItsCauseAndRemedy) {
  const ManualSource manual = read_manual_source(shipped_manual_path());
  const SourceSection& messages = section_named(manual, kMessagesSection);
  const std::set<std::string> texts = stop_texts();
  EXPECT_GE(texts.size(), 7u);
  for (const std::string& text : texts) {
    bool entry = false;
    for (std::size_t i = 0; i + 1 < messages.lines.size() && !entry; ++i) {
      // The text on a line of its own, what to do indented under it.
      const std::string& next = messages.lines[i + 1];
      entry = messages.lines[i] == text && next.starts_with(kEntryIndent) &&
              next.size() > kEntryIndent.size() && next[kEntryIndent.size()] != ' ';
    }
    EXPECT_TRUE(entry) << "\"" << text << "\" has no entry in \"" << kMessagesSection << "\"";
  }
}

std::string trimmed_right(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The summary as a list shows it: the name in a column of `name_width` from
// `indent`, the words wrapped onto lines indented to the text's column.
std::string listed_summary(const std::vector<std::string>& lines, const std::string& name,
                           std::size_t indent, std::size_t name_width) {
  std::string first = std::string(indent, ' ') + name;
  first.resize(indent + name_width, ' ');
  const std::string more(indent + name_width, ' ');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with(first) || lines[i].size() == first.size()) continue;
    // Blanks that fill a line up to the list's width are no part of it.
    std::string text = trimmed_right(lines[i].substr(first.size()));
    for (std::size_t k = i + 1; k < lines.size() && lines[k].starts_with(more); ++k) {
      if (lines[k].size() == more.size() || lines[k][more.size()] == ' ') break;
      text += " " + trimmed_right(lines[k].substr(more.size()));
    }
    return text;
  }
  return "";
}

TEST(ManualFacts, InformationBoxAndProgramListGiveEachProgramItsSummary) {
  const ManualSource manual = read_manual_source(shipped_manual_path());
  const SourceSection& about = manual.sections.at(0);
  for (const Program& program : shipped_programs()) {
    // The box's ten lines are full with the board's own five; tsc-notify,
    // which works beside the bridge, has a section of its own.
    if (program.name == "tsc-notify") continue;
    EXPECT_EQ(listed_summary(manual.info_lines, program.name, 0, 10), program.summary)
        << program.name << " in the information box";
    EXPECT_EQ(listed_summary(about.lines, program.name, 5, 10), program.summary)
        << program.name << " in \"" << about.name << "\"";
  }
}

}  // namespace
}  // namespace tsc::test
