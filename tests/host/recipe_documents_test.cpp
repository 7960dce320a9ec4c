// The README's setup against the other places a sysop reads it: the
// built-in manual, tsc-post(1) for the bridge's steps and tsc-notify(1) for
// the notifier's (the blocks named notify-...). Each gives the README's every
// setup command, and no setup command of its own that the README does not
// give. Compared as commands: continued lines joined, blanks squeezed.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host/setup_commands.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

enum class Blocks { all, bridge, notifier };

std::vector<std::string> recipe_commands(Blocks blocks = Blocks::all) {
  std::vector<std::string> commands;
  for (const RecipeBlock& block : readme_recipe()) {
    const bool notifier = block.name.starts_with("notify-");
    if ((blocks == Blocks::bridge && notifier) || (blocks == Blocks::notifier && !notifier)) {
      continue;
    }
    for (const std::string& c : command_lines(block.commands)) commands.push_back(c);
  }
  return commands;
}

// A document's commands that are not the README's, where the README's prose
// and code are read as commands too (a setting it gives inline counts).
std::vector<std::string> not_in_readme(const std::vector<std::string>& commands) {
  const std::vector<std::string> readme = command_lines(read_file(TSC_SOURCE_DIR "/README.md"));
  std::vector<std::string> missing;
  for (const std::string& c : commands) {
    const bool found = std::any_of(readme.begin(), readme.end(), [&](const std::string& line) {
      return line.find(c) != std::string::npos;
    });
    if (!found) missing.push_back(c);
  }
  return missing;
}

std::vector<std::string> missing_from(const std::vector<std::string>& wanted,
                                      const std::vector<std::string>& have) {
  std::vector<std::string> missing;
  for (const std::string& w : wanted) {
    if (std::find(have.begin(), have.end(), w) == have.end()) missing.push_back(w);
  }
  return missing;
}

std::string listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n  " + l;
  return out;
}

TEST(RecipeDocuments, TheReadmeRecipeIsMarkedAndWhole) {
  const std::vector<RecipeBlock> recipe = readme_recipe();
  std::set<std::string> names;
  for (const RecipeBlock& block : recipe) {
    EXPECT_TRUE(names.insert(block.name).second) << "two recipe blocks named " << block.name;
    EXPECT_FALSE(command_lines(block.commands).empty()) << block.name << " is empty";
  }
  // Every step the booted test runs, and the install it does from outside.
  for (const char* step : {"board", "install", "answers", "batch", "units", "web", "recovery",
                           "watcher", "check", "check-units", "uninstall", "dosemu2-drive", "home",
                           "notify-json", "notify-webhook", "notify-units"}) {
    EXPECT_TRUE(names.contains(step)) << "the README marks no recipe step " << step;
  }
}

TEST(RecipeDocuments, TheManualGivesTheReadmesSetupCommandsAndNoOthers) {
  const ManualSource manual = read_manual_source(shipped_manual_path());
  const std::vector<std::string> setup = {"DOSBox board: installing", "dosemu2 board: installing",
                                          "Post-call bridge: tsc-post",
                                          "Notifications: tsc-notify"};
  std::vector<std::string> all = setup;
  all.push_back("Installing: native board");
  EXPECT_EQ(listed(missing_from(recipe_commands(), manual_examples(manual, all))), "")
      << "README setup commands the manual does not give";
  EXPECT_EQ(listed(not_in_readme(manual_examples(manual, setup))), "")
      << "setup commands of the manual that the README does not give";
}

TEST(RecipeDocuments, TscPostManPageGivesTheReadmesSetupCommandsAndNoOthers) {
  const std::vector<std::string> examples = man_page_examples(TSC_SOURCE_DIR "/man/tsc-post.1");
  EXPECT_EQ(listed(missing_from(recipe_commands(Blocks::bridge), examples)), "")
      << "README setup commands that tsc-post(1) does not give";
  EXPECT_EQ(listed(not_in_readme(examples)), "")
      << "setup commands of tsc-post(1) that the README does not give";
}

TEST(RecipeDocuments, TscNotifyManPageGivesTheReadmesNotifierCommands) {
  const std::vector<std::string> examples = man_page_examples(TSC_SOURCE_DIR "/man/tsc-notify.1");
  EXPECT_EQ(listed(missing_from(recipe_commands(Blocks::notifier), examples)), "")
      << "README notifier commands that tsc-notify(1) does not give";
}

}  // namespace
}  // namespace tsc::test
