/*
 * Reads HACKING.md from the source tree and turns its folder list into FolderItem values.
 * folder_items asks guide_section for the section "The files", joins each wrapped list item into
 * one string and hands it to read_item, which cuts out the marked words with enclosed. A section
 * that is not found is recorded as a test failure and read as empty text, so the list then comes
 * back empty.
 */
#include "docs/developer_guide.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_dir.h"

namespace tsc::test {
namespace {

// The words between each pair of `open` and `close` in text.
std::vector<std::string> enclosed(const std::string& text, const std::string& open,
                                  const std::string& close) {
  std::vector<std::string> words;
  // The search goes on behind the closing mark, so with the same mark on both sides "**a** b
  // **c**" gives a and c, not the b between them.
  for (std::size_t at = text.find(open); at != std::string::npos;) {
    const std::size_t from = at + open.size();
    const std::size_t to = text.find(close, from);
    if (to == std::string::npos) break;
    words.push_back(text.substr(from, to - from));
    at = text.find(open, to + close.size());
  }
  return words;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

FolderItem read_item(const std::string& text) {
  FolderItem item;
  // The folders stand before the first colon, each in bold and ending in "/".
  const std::string head = text.substr(0, text.find(':'));
  for (const std::string& bold : enclosed(head, "**", "**")) {
    if (bold.ends_with("/")) item.folders.push_back(bold.substr(0, bold.size() - 1));
  }
  const std::vector<std::string> uses = enclosed(head, "(uses ", ")");
  if (!uses.empty()) {
    item.has_uses = true;
    std::istringstream words(uses.front());
    for (std::string word; std::getline(words, word, ',');) {
      word = trimmed(word);
      // With "(uses nothing)" the list stays empty while has_uses is true, which tells it from an
      // item without the note.
      if (word != "nothing") item.uses.push_back(word);
    }
  }
  item.names = enclosed(text.substr(head.size()), "`", "`");
  return item;
}

}  // namespace

std::string guide_section(const std::string& heading) {
  const std::string guide = read_file(TSC_SOURCE_DIR "/HACKING.md");
  const std::size_t at = guide.find("\n## " + heading + "\n");
  if (at == std::string::npos) {
    ADD_FAILURE() << "HACKING.md has no section \"" << heading << "\"";
    return "";
  }
  const std::size_t end = guide.find("\n## ", at + 1);
  return guide.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

std::vector<FolderItem> folder_items() {
  std::vector<FolderItem> items;
  std::istringstream lines(guide_section("The files"));
  std::string item;
  auto close_item = [&] {
    if (!item.empty()) items.push_back(read_item(item));
    item.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("- ")) {
      close_item();
      item = line.substr(2);
    } else if (!item.empty() && line.starts_with("  ")) {
      // One blank replaces the line break, so a marked run that wraps onto the next line is still
      // found whole.
      item += " " + line.substr(2);
    } else {
      close_item();
    }
  }
  close_item();
  return items;
}

}  // namespace tsc::test
