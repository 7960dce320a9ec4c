#pragma once
// HACKING.md as the tests read it: its sections, and the list of the files
// in "The files", one item per folder:
//
//   - **src/post/** (uses generator, configure, show, shared): tsc-post.
//     `post_call` (the run's steps in order); `setup_check` ...
//
// The bold words are the folders; "(uses ...)" names the folders whose
// headers the item's folder may include; a word in backquotes is a file of
// the folder (a .h and .cpp pair by the name without its ending) or, ending
// in "/", a folder in it.

#include <string>
#include <vector>

namespace tsc::test {

struct FolderItem {
  std::vector<std::string> folders;  // "src/post", relative to the checkout
  bool has_uses = false;
  std::vector<std::string> uses;  // "generator", "viewer/store"
  std::vector<std::string> names;
};

// The text of HACKING.md from the line "## <heading>" up to the next "## ".
std::string guide_section(const std::string& heading);

// The items of "The files".
std::vector<FolderItem> folder_items();

}  // namespace tsc::test
