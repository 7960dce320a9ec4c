/*
 * Brings four descriptions of options and keys (help text, man page, manual section, README table)
 * into one form, a DocEntry with names, a value and a text, so that they can be compared. Each
 * reader walks its source line by line and remembers whether an entry is open; text lines are
 * added to the last entry until something closes it. entry_naming then looks an entry up by name,
 * and missing_words tells which words of one text another lacks. A README or man section that is
 * not found is recorded as a test failure.
 */
#include "docs/doc_entries.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_dir.h"

namespace tsc::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> tokens_of(const std::string& text) {
  std::vector<std::string> tokens;
  std::istringstream in(text);
  for (std::string token; in >> token;) tokens.push_back(token);
  return tokens;
}

std::size_t indent_of(const std::string& line) {
  const std::size_t n = line.find_first_not_of(' ');
  return n == std::string::npos ? line.size() : n;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void append(DocEntry& entry, const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return;
  // Wrapped lines are joined by one blank, so the text does not depend on where the source breaks
  // its lines.
  entry.text += (entry.text.empty() ? "" : " ") + t;
}

bool is_option(const std::string& word) {
  return word.size() > 1 && word[0] == '-';
}

bool upper(char c) {
  return c >= 'A' && c <= 'Z';
}

// A line that holds the names, maybe a value and the start of the text, one
// blank apart at the least ("--all-speeds show every ..."): the names are the
// options joined by commas, the value a word that starts with a capital.
DocEntry options_and_text(const std::string& line) {
  DocEntry entry;
  const std::vector<std::string> tokens = tokens_of(line);
  std::size_t i = 0;
  // For "-n, --last N show the" the names are -n and --last, the value is N and the text is "show
  // the". Only a comma lets another option follow, so an option mentioned first in the text is not
  // taken as a name.
  while (i < tokens.size() && is_option(tokens[i])) {
    std::string name = tokens[i++];
    const bool more = name.ends_with(",");
    if (more) name.pop_back();
    entry.names.push_back(name);
    if (!more) break;
  }
  // Without a value the text has to start in lower case, or its first word is taken as the value.
  if (i < tokens.size() && upper(tokens[i][0])) entry.value = tokens[i++];
  for (; i < tokens.size(); ++i) entry.text += (entry.text.empty() ? "" : " ") + tokens[i];
  return entry;
}

// A tag that holds only names: "-v, --verbose", "--last N", "Up, Down".
void read_tag(DocEntry& entry, const std::string& tag) {
  // The tag is cut at each comma followed by a blank; the first word of a part is a name and the
  // rest goes to the value. The entry is added to, not reset, so one entry can collect names from
  // several tags.
  std::string rest = trimmed(tag);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(", ");
    const std::vector<std::string> tokens = tokens_of(rest.substr(0, comma));
    if (!tokens.empty()) entry.names.push_back(tokens[0]);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      entry.value += (entry.value.empty() ? "" : " ") + tokens[i];
    }
    rest = comma == std::string::npos ? "" : trimmed(rest.substr(comma + 2));
  }
}

// One line of roff as the reader sees its words: escapes read, the font
// requests' arguments joined; nothing for other requests.
std::string roff_text(const std::string& line) {
  std::string source = line;
  if (line.starts_with(".")) {
    const std::string request = line.substr(0, line.find(' '));
    // Requests such as .BR set their arguments in alternating fonts without a blank between them:
    // ".BR a b" reads "ab", while ".B a b" reads "a b".
    const bool alternating = request.size() == 3 && request != ".TP" && request != ".TQ";
    if (request != ".B" && request != ".I" && !alternating) return "";
    // The arguments, each a word or a quoted run; alternating fonts join them.
    std::vector<std::string> args;
    std::string rest = line.size() > request.size() ? line.substr(request.size() + 1) : "";
    while (!(rest = trimmed(rest)).empty()) {
      std::size_t end;
      if (rest[0] == '"') {
        end = rest.find('"', 1);
        // A quote that is never closed runs to the end of the line.
        args.push_back(rest.substr(1, end == std::string::npos ? std::string::npos : end - 1));
        end = end == std::string::npos ? rest.size() : end + 1;
      } else {
        end = std::min(rest.find(' '), rest.size());
        args.push_back(rest.substr(0, end));
      }
      rest = rest.substr(end);
    }
    source.clear();
    for (const std::string& a : args) source += (alternating || source.empty() ? "" : " ") + a;
  }
  std::string text;
  for (std::size_t i = 0; i < source.size(); ++i) {
    // A backslash that ends the line has nothing to escape and is kept as a character.
    if (source[i] != '\\' || i + 1 >= source.size()) {
      text += source[i];
      continue;
    }
    const char c = source[++i];
    if (c == '-' || c == 'e') {
      text += c == '-' ? '-' : '\\';
    } else if (c == 'f') {
      ++i;  // a font change: \fB, \fI, \fR, \fP
    } else if (c == '(' && i + 2 < source.size()) {
      const std::string name = source.substr(i + 1, 2);
      // Of the named characters only the two quotes are turned into text; another name leaves
      // nothing behind.
      text += name == "dq" ? "\"" : name == "aq" ? "'" : "";
      i += 2;
    } else if (c != '&' && c != '%') {
      // The escapes \& and \% print nothing and are dropped; for an escape not handled above, the
      // character after the backslash stays.
      text += c;
    }
  }
  return text;
}

std::string section_of_readme(const std::string& heading) {
  const std::string readme = read_file(TSC_SOURCE_DIR "/README.md");
  std::string found;
  bool inside = false;
  std::size_t level = 0;
  for (const std::string& line : lines_of(readme)) {
    const std::size_t hashes = line.find_first_not_of('#');
    const bool is_heading = hashes > 0 && hashes != std::string::npos && line[hashes] == ' ';
    // Deeper headings belong to the section: one opened by "##" goes on through "###" and ends at
    // the next "##" or "#".
    if (is_heading && inside && hashes <= level) break;
    if (is_heading && line.substr(hashes + 1) == heading) {
      inside = true;
      level = hashes;
    }
    if (inside) found += line + "\n";
  }
  EXPECT_TRUE(inside) << "the README has no section \"" << heading << "\"";
  return found;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (upper(c)) c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::set<std::string> words_of(const std::string& text) {
  // These words carry little meaning, so two descriptions may differ in them without missing_words
  // reporting it.
  static const std::set<std::string> small = {
      "a",   "an",   "the", "of", "to",  "and", "or",   "as",   "in",   "on",   "at",    "by",
      "for", "with", "is",  "it", "its", "be",  "this", "that", "them", "then", "there", "which"};
  // Punctuation is taken off the ends of a word only: "`--last`," becomes "--last", while
  // "read-only" stays one word.
  const std::string around = "()[]{},.;:!?\"'`*";
  std::set<std::string> words;
  for (std::string word : tokens_of(lower(text))) {
    while (!word.empty() && around.find(word.back()) != std::string::npos) word.pop_back();
    while (!word.empty() && around.find(word.front()) != std::string::npos) word.erase(0, 1);
    if (!word.empty() && !small.contains(word)) words.insert(word);
  }
  return words;
}

}  // namespace

std::vector<DocEntry> help_entries(const std::string& help) {
  std::vector<DocEntry> entries;
  bool open = false;
  bool usage = false;
  std::vector<std::string> usage_options;
  for (const std::string& line : lines_of(help)) {
    // The usage part runs up to the next empty line. Its options are only collected here, because
    // the list further down may describe them.
    if (line.starts_with("usage: ")) usage = true;
    if (line.empty()) usage = false;
    if (usage) {
      for (std::string word : tokens_of(line)) {
        // Brackets, bars and dots around a word are syntax of the usage line: "[--last" gives
        // "--last", and "N]..." gives "N", which is no option.
        while (!word.empty() && std::string("[]|.").find(word.front()) != std::string::npos) {
          word.erase(0, 1);
        }
        while (!word.empty() && std::string("[]|.").find(word.back()) != std::string::npos) {
          word.pop_back();
        }
        if (is_option(word) && word != "--") usage_options.push_back(word);
      }
      continue;
    }
    // A bare "--" followed by a blank is not an option, so its line starts no entry and closes the
    // open one.
    if (line.starts_with("  -") && !line.starts_with("  -- ")) {
      entries.push_back(options_and_text(line));
      open = true;
    } else if (open && indent_of(line) >= 4 && indent_of(line) < line.size()) {
      append(entries.back(), line);
    } else {
      open = false;
    }
  }
  for (const std::string& option : usage_options) {
    // An option that only the usage names gets an entry without text. The lookup sees the entries
    // added by this loop too, so a repeated option is added once.
    if (entry_naming(entries, option) == nullptr) entries.push_back({{option}, "", ""});
  }
  return entries;
}

std::vector<DocEntry> man_entries(const std::string& page, const std::string& section) {
  std::vector<DocEntry> entries;
  bool inside = false;
  bool tag_next = false;
  bool open = false;
  int depth = 0;
  for (const std::string& line : lines_of(read_file(page))) {
    if (line.starts_with(".SH ")) {
      // Leaving the loop here keeps inside true, which the check after the loop needs to tell a
      // finished section from one never found.
      if (inside) break;
      inside = trimmed(line.substr(4)) == section;
      continue;
    }
    if (!inside) continue;
    const std::string request = line.starts_with(".") ? line.substr(0, line.find(' ')) : "";
    if (request == ".RS") ++depth;
    if (request == ".RE") --depth;
    // Tags inside .RS and .RE do not start entries; their words become text of the entry around
    // them.
    if (depth == 0 && (request == ".TP" || request == ".TQ")) {
      // .TQ adds another tag to the entry that the last .TP began, so the names of both end up
      // together.
      if (request == ".TP") entries.push_back({});
      tag_next = true;
      open = true;
      continue;
    }
    if (depth == 0 && (request == ".PP" || request == ".SS")) open = false;
    const std::string text = roff_text(line);
    if (!open || text.empty()) continue;
    // The first line after the request that yields any text is the tag; those after it are the
    // description.
    if (tag_next) {
      read_tag(entries.back(), text);
      tag_next = false;
    } else {
      append(entries.back(), text);
    }
  }
  EXPECT_TRUE(inside) << page << " has no section " << section;
  return entries;
}

std::vector<DocEntry> manual_entries(const SourceSection& section, bool options) {
  const std::size_t kIndent = 5;
  std::vector<DocEntry> entries;
  bool open = false;
  for (const std::string& line : section.lines) {
    const std::size_t indent = indent_of(line);
    if (indent == kIndent) {
      // A section can mix options with other names such as keys, and the flag picks one kind. A
      // line of the other kind closes the entry, so its continuation lines are skipped as well.
      open = is_option(tokens_of(line).front()) == options;
      if (!open) continue;
      if (options) {
        entries.push_back(options_and_text(line));
      } else {
        // The names stand in a column of their own, two blanks or more before
        // the text.
        const std::size_t gap = line.find("  ", kIndent);
        entries.push_back({});
        read_tag(entries.back(),
                 line.substr(kIndent, gap == std::string::npos ? gap : gap - kIndent));
        if (gap != std::string::npos) append(entries.back(), line.substr(gap));
      }
    } else if (open && indent > kIndent && indent < line.size()) {
      append(entries.back(), line);
    } else {
      open = false;
    }
  }
  return entries;
}

std::vector<DocEntry> readme_entries(const std::string& heading) {
  std::vector<DocEntry> entries;
  bool in_table = false;
  for (const std::string& line : lines_of(section_of_readme(heading))) {
    if (!line.starts_with("|")) {
      in_table = false;
      continue;
    }
    // The first row of a table is its heading, the second the rule under it.
    const bool first_row = !in_table;
    in_table = true;
    if (first_row || line.starts_with("|---")) continue;
    const std::size_t second = line.find(" | ");
    if (second == std::string::npos) continue;
    DocEntry entry;
    const std::string names = line.substr(1, second - 1);
    // Names come only from the runs in backquotes, so a cell with `-v`, `--verbose` gives two
    // names and the comma between them is ignored.
    for (std::size_t at = names.find('`'); at != std::string::npos;) {
      const std::size_t end = names.find('`', at + 1);
      if (end == std::string::npos) break;
      read_tag(entry, names.substr(at + 1, end - at - 1));
      at = names.find('`', end + 1);
    }
    std::string text = line.substr(second + 3);
    if (text.ends_with("|")) text.pop_back();
    append(entry, text);
    entries.push_back(entry);
  }
  return entries;
}

const DocEntry* entry_naming(const std::vector<DocEntry>& entries, const std::string& name) {
  for (const DocEntry& entry : entries) {
    for (const std::string& n : entry.names) {
      // Case is ignored, so "up" finds "Up". The pointer leads into the caller's vector and holds
      // only until that vector changes.
      if (lower(n) == lower(name)) return &entry;
    }
  }
  return nullptr;
}

std::string missing_words(const std::string& said, const std::string& text) {
  const std::set<std::string> have = words_of(text);
  std::string missing;
  // The comparison goes one way: words that only text has are not reported. An empty result means
  // nothing is missing; otherwise each missing word appears once, in sorted order.
  for (const std::string& word : words_of(said)) {
    if (!have.contains(word)) missing += (missing.empty() ? "" : " ") + word;
  }
  return missing;
}

}  // namespace tsc::test
