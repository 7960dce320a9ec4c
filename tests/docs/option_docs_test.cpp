// Every program's options as its --help gives them, held against each other
// place that documents them: the man page's OPTIONS, the program's section of
// the built-in manual and, where the README has a table of them, that table.
// Each place has an entry for every option, with the same value and every
// word of --help's summary of it, and no option that --help lacks.
//
// The programs are those of man/summaries.txt; --help is the built program's
// own. --help and --version themselves, which
// --help names only in its usage, need an entry but have no summary to hold;
// the README says once for all programs that they answer both, so its tables
// leave them out, and "--" (the end of the options) is no option here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "docs/doc_entries.h"
#include "manual/manual_source_reader.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

// The README sections with a table of a program's options; the README gives
// none for the others.
const std::map<std::string, std::string> kReadmeTables = {
    {"bbstsc2", "Busy and multi-node boards: list options and JSON"},
    {"tsc-show", "Checking the display file"},
};

// tsc-sample-log only makes up logs to try the others with, and the manual
// has no section of its own for it.
const std::set<std::string> kWithoutManualSection = {"tsc-sample-log"};

// Every program shipped, from the one list of their summaries.
std::vector<std::string> programs() {
  std::vector<std::string> names;
  std::istringstream lines(read_file(TSC_SOURCE_DIR "/man/summaries.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) names.push_back(line.substr(0, line.find(' ')));
  }
  return names;
}

// The one section of the manual whose name names the program.
const SourceSection* manual_section(const ManualSource& manual, const std::string& program) {
  const SourceSection* found = nullptr;
  for (const SourceSection& section : manual.sections) {
    if (section.name.find(program) == std::string::npos) continue;
    EXPECT_EQ(found, nullptr) << "two sections of the manual name " << program;
    found = &section;
  }
  return found;
}

std::vector<DocEntry> help_of(const std::string& program) {
  const RunResult help = run_program(bin_path(program), {"--help"});
  EXPECT_EQ(help.exit_code, 0) << program << " --help: " << help.err;
  return help_entries(help.out);
}

bool every_program_answers(const DocEntry& entry) {
  for (const std::string& name : entry.names) {
    if (name == "-h" || name == "--help" || name == "--version") return true;
  }
  return false;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// One place against --help, both ways.
void expect_documented(const std::vector<DocEntry>& help, const std::vector<DocEntry>& place,
                       const std::string& where, bool all_options) {
  for (const DocEntry& option : help) {
    if (!all_options && every_program_answers(option)) continue;
    const DocEntry* entry = entry_naming(place, option.names.front());
    if (entry == nullptr) {
      ADD_FAILURE() << where << " has no entry for " << option.names.front();
      continue;
    }
    for (const std::string& name : option.names) {
      EXPECT_NE(entry_naming({*entry}, name), nullptr)
          << where << ": the entry of " << option.names.front() << " does not name " << name;
    }
    EXPECT_EQ(lower(entry->value), lower(option.value))
        << where << ": the value of " << option.names.front();
    EXPECT_EQ(missing_words(option.text, entry->text), "")
        << where << ": words of --help's summary of " << option.names.front()
        << " that its entry lacks\n  --help: " << option.text << "\n  " << where << ": "
        << entry->text;
  }
  for (const DocEntry& entry : place) {
    for (const std::string& name : entry.names) {
      if (name.starts_with("-") && name != "--") {
        EXPECT_NE(entry_naming(help, name), nullptr)
            << where << " documents " << name << ", which --help does not have";
      }
    }
  }
}

TEST(OptionDocs, EveryOptionOfHelpIsInEachPlaceWithItsMeaningAndNoOtherIs) {
  const ManualSource manual = read_manual_source(shipped_manual_path());
  const std::vector<std::string> names = programs();
  ASSERT_GE(names.size(), 6u);
  for (const std::string& program : names) {
    SCOPED_TRACE(program);
    const std::vector<DocEntry> help = help_of(program);
    ASSERT_FALSE(help.empty());
    expect_documented(help, man_entries(TSC_SOURCE_DIR "/man/" + program + ".1", "OPTIONS"),
                      program + "(1)", true);
    const SourceSection* section = manual_section(manual, program);
    if (kWithoutManualSection.contains(program)) {
      EXPECT_EQ(section, nullptr) << "the manual has a section for " << program << " now";
    } else if (section == nullptr) {
      ADD_FAILURE() << "no section of the manual names " << program;
    } else {
      expect_documented(help, manual_entries(*section, true),
                        "the manual's \"" + section->name + "\"", true);
    }
    const auto table = kReadmeTables.find(program);
    if (table != kReadmeTables.end()) {
      const std::vector<DocEntry> rows = readme_entries(table->second);
      EXPECT_FALSE(rows.empty()) << "no table under \"" << table->second << "\"";
      expect_documented(help, rows, "the README's \"" + table->second + "\"", false);
    }
  }
}

// The reading itself, on a small --help, so that a fault of the reader does
// not pass for documents that agree.
TEST(OptionDocs, HelpIsReadAsNamesValuesAndSummaries) {
  const std::vector<DocEntry> entries = help_entries(
      "prog - a program\n"
      "\n"
      "usage: prog [--last N] [-v] FILE\n"
      "       prog --help | --version\n"
      "\n"
      "  --last N     list only the last N calls\n"
      "               of the day\n"
      "  -v, --verbose say each step\n"
      "  --all-speeds show every speed\n"
      "\n"
      "Reads --not-an-entry\n");
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].names, std::vector<std::string>{"--last"});
  EXPECT_EQ(entries[0].value, "N");
  EXPECT_EQ(entries[0].text, "list only the last N calls of the day");
  EXPECT_EQ(entries[1].names, (std::vector<std::string>{"-v", "--verbose"}));
  EXPECT_EQ(entries[2].value, "");
  EXPECT_EQ(entries[2].text, "show every speed");
  EXPECT_EQ(entries[3].names, std::vector<std::string>{"--help"});
  EXPECT_EQ(entries[4].names, std::vector<std::string>{"--version"});

  EXPECT_EQ(missing_words("list only the last N calls", "List only the (last) N calls."), "");
  EXPECT_EQ(missing_words("list only the last N calls", "list the first N calls"), "last only");
}

}  // namespace
}  // namespace tsc::test
