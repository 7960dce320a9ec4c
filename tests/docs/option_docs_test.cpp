// Every program's options as its --help gives them, held against each other
// place that documents them: the man page's OPTIONS, the program's section of
// the built-in manual and, where the README has a table of them, that table.
// Each place has an entry for every option, with the same value and every
// word of --help's summary of it, and no option that --help lacks.
//
// --help is the built program's own. --help and --version themselves, which
// --help names only in its usage, need an entry but have no summary to hold;
// the README says once for all programs that they answer both, so its tables
// leave them out, and "--" (the end of the options) is no option here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docs/doc_entries.h"
#include "manual/manual_source_reader.h"
#include "support/process.h"

namespace tsc::test {
namespace {

struct Program {
  std::string name;
  // The manual's section for it ("" for tsc-sample-log, which only makes up
  // logs to try the others with and has no section), and the README section
  // with the table of its options ("" where the README gives none).
  std::string manual_section;
  std::string readme_section;
};

const std::vector<Program> kPrograms = {
    {"bbstsc2", "Generator: bbstsc2 and its options",
     "Busy and multi-node boards: list options and JSON"},
    {"tsc-cfg", "Configuration: tsc-cfg", ""},
    {"tsc-doc", "Viewer: tsc-doc and its keys", ""},
    {"tsc-show", "Showing and publishing: tsc-show", "Checking the display file"},
    {"tsc-post", "Post-call bridge: tsc-post", ""},
    {"tsc-sample-log", "", ""},
};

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
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const std::vector<DocEntry> help = help_of(program.name);
    ASSERT_FALSE(help.empty());
    expect_documented(help, man_entries(TSC_SOURCE_DIR "/man/" + program.name + ".1", "OPTIONS"),
                      program.name + "(1)", true);
    if (!program.manual_section.empty()) {
      expect_documented(help, manual_entries(section_named(manual, program.manual_section), true),
                        "the manual's \"" + program.manual_section + "\"", true);
    }
    if (!program.readme_section.empty()) {
      const std::vector<DocEntry> table = readme_entries(program.readme_section);
      EXPECT_FALSE(table.empty()) << "no table under \"" << program.readme_section << "\"";
      expect_documented(help, table, "the README's \"" + program.readme_section + "\"", false);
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
