// The developer guide's list of the files against the checkout: every file
// under src/ and tools/ is named in the item of its folder, every name is a
// file or folder that is there, and every #include of a folder's sources is
// of its own folder or of one its item says it uses, so the layers the guide
// draws are the ones the code has.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "docs/developer_guide.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = TSC_SOURCE_DIR;

// Where every folder says what it is, so they need no name of their own.
bool left_unnamed(const std::string& file) {
  return file == "main.cpp" || file == "CMakeLists.txt";
}

bool is_source(const std::string& file) {
  return file.ends_with(".h") || file.ends_with(".cpp");
}

std::string stem_of(const std::string& file) {
  return file.substr(0, file.rfind('.'));
}

// Every folder under src/ and tools/ (those included) that holds a file,
// relative to the checkout, with the names of the files directly in it.
std::map<std::string, std::vector<std::string>> code_folders() {
  std::map<std::string, std::vector<std::string>> folders;
  for (const char* top : {"src", "tools"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
      const std::string file = entry.path().filename().string();
      if (!entry.is_regular_file() || left_unnamed(file)) continue;
      folders[entry.path().parent_path().lexically_relative(kRoot).string()].push_back(file);
    }
  }
  return folders;
}

const FolderItem* item_of(const std::vector<FolderItem>& items, const std::string& folder) {
  for (const FolderItem& item : items) {
    for (const std::string& f : item.folders) {
      if (f == folder) return &item;
    }
  }
  return nullptr;
}

bool named(const FolderItem& item, const std::string& file) {
  for (const std::string& name : item.names) {
    if (name == file || (is_source(file) && name == stem_of(file))) return true;
  }
  return false;
}

std::string listed(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += " " + w;
  return out;
}

TEST(FileMap, NamesEveryFileUnderSrcAndToolsInTheItemOfItsFolder) {
  const std::vector<FolderItem> items = folder_items();
  ASSERT_FALSE(items.empty());
  for (const auto& [folder, files] : code_folders()) {
    const FolderItem* item = item_of(items, folder);
    if (item == nullptr) {
      ADD_FAILURE() << "HACKING.md has no item for " << folder << "/ (files:" << listed(files)
                    << ")";
      continue;
    }
    EXPECT_TRUE(item->has_uses) << folder << "/ does not say which folders it uses";
    std::vector<std::string> unnamed;
    for (const std::string& file : files) {
      if (!named(*item, file)) unnamed.push_back(file);
    }
    EXPECT_EQ(listed(unnamed), "") << "files of " << folder << "/ that HACKING.md does not name";
  }
}

TEST(FileMap, EveryFolderAndNameIsOneThatIsThere) {
  for (const FolderItem& item : folder_items()) {
    ASSERT_FALSE(item.folders.empty()) << "an item of \"The files\" names no folder";
    for (const std::string& folder : item.folders) {
      EXPECT_TRUE(fs::is_directory(kRoot / folder)) << folder << "/ is gone";
    }
    for (const std::string& name : item.names) {
      bool there = false;
      for (const std::string& folder : item.folders) {
        const fs::path at = kRoot / folder;
        there = there || (name.ends_with("/") ? fs::is_directory(at / name)
                                              : fs::is_regular_file(at / name) ||
                                                    fs::is_regular_file(at / (name + ".h")) ||
                                                    fs::is_regular_file(at / (name + ".cpp")));
      }
      EXPECT_TRUE(there) << "HACKING.md names " << name << " in " << item.folders.front()
                         << "/, where there is no such file";
    }
  }
}

// The folder an include names: "viewer/screen/colours.h" is of src/viewer/screen,
// "store_builder/program.h" of tools/store_builder.
std::string folder_of_include(const std::string& header) {
  const std::string folder = header.substr(0, header.rfind('/'));
  for (const char* top : {"src/", "tools/"}) {
    if (fs::is_directory(kRoot / (top + folder))) return top + folder;
  }
  return folder;
}

std::vector<std::string> includes_of(const fs::path& file) {
  std::vector<std::string> headers;
  std::istringstream lines(read_file(file.string()));
  const std::string include = "#include \"";
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(include)) continue;
    const std::string header =
        line.substr(include.size(), line.find('"', include.size()) - include.size());
    if (header.find('/') != std::string::npos) headers.push_back(header);
  }
  return headers;
}

TEST(Layers, EveryIncludeIsOfItsOwnFolderOrOfOneItsItemUses) {
  const std::vector<FolderItem> items = folder_items();
  int includes = 0;
  for (const auto& [folder, files] : code_folders()) {
    const FolderItem* item = item_of(items, folder);
    if (item == nullptr) continue;  // the test above names it
    std::set<std::string> allowed = {folder};
    for (const std::string& use : item->uses) {
      allowed.insert(folder_of_include(use + "/x"));
    }
    for (const std::string& file : files) {
      if (!is_source(file)) continue;
      for (const std::string& header : includes_of(kRoot / folder / file)) {
        ++includes;
        EXPECT_TRUE(allowed.contains(folder_of_include(header)))
            << folder << "/" << file << " includes " << header << ", but the item of " << folder
            << "/ in HACKING.md does not say it uses " << folder_of_include(header) << "/";
      }
    }
  }
  EXPECT_GT(includes, 100);
}

}  // namespace
}  // namespace tsc::test
