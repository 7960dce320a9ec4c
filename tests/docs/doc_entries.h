#pragma once
// The entries of the lists that document options and keys, read from each
// place a user reads them: a program's --help, a man page's section, a
// section of the built-in manual and a table of the README. An entry is the
// names it documents ("-v", "--verbose"; "PgUp", "PgDn"), the value it takes
// ("FILE") and what it says of them.
//
// "The same meaning" is held as words: every word of what the source of
// truth says (an option's summary in --help, a key's meaning in the keys
// test) must be in what each other place says, small words aside. A changed
// number, option, limit or verb shows; a place may say more, in any order.

#include <set>
#include <string>
#include <vector>

#include "manual/manual_source_reader.h"

namespace tsc::test {

struct DocEntry {
  std::vector<std::string> names;
  std::string value;  // "" when it takes none
  std::string text;   // what it says, lines joined
};

// The option list of a program's --help output: its lines that start with
// two blanks and a dash, with the lines indented under them. Options that
// only the usage lines name (--help, --version) are entries without text.
std::vector<DocEntry> help_entries(const std::string& help);

// The tagged paragraphs (.TP) of a man page's section, roff read as text.
std::vector<DocEntry> man_entries(const std::string& page, const std::string& section);

// The entries of a manual section: lines that start with five blanks and a
// name, with the lines indented under them. With `options` only those whose
// name is an option, else only those whose name is none.
std::vector<DocEntry> manual_entries(const SourceSection& section, bool options);

// The rows of the tables in the README section under `heading`: the names in
// backquotes in the first cell, the second cell the text.
std::vector<DocEntry> readme_entries(const std::string& heading);

// The entry that names `name` (compared without regard to case), or nullptr.
const DocEntry* entry_naming(const std::vector<DocEntry>& entries, const std::string& name);

// The words of `said` that `text` lacks: words compared in lower case, their
// punctuation around them dropped; the small words (the, a, of, ...) do not
// count.
std::string missing_words(const std::string& said, const std::string& text);

}  // namespace tsc::test
