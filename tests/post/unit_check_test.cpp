// What --check --unit reads from `systemctl show`, taken apart without a
// systemd: the words of its lists, the environment, the directory a path unit
// watches, the instance name of a directory, and which directories a
// service's ReadWritePaths= take in.

#include "post/unit_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "post/command_line.h"
#include "support/process.h"
#include "support/tools.h"

namespace tsc::post {
namespace {

TEST(UnitCheck, ReadsSystemctlShowAsSystemdWritesIt) {
  const auto shown = unit_properties(
      "User=bbs\nReadWritePaths=/srv/c/BBS/TSC /srv/c/BBS/DISP\n"
      "Environment=A=1 \"TSC_POST_OPTIONS=--drive C=/srv/c --last 5\" \"B=say \\\"hi\\\"\"\n"
      "Paths=/srv/c/BBS/TSC/[Cc][Aa][Ll][Ll][Dd][Oo][Nn][Ee].[Ff][Ll][Gg] (PathExistsGlob)\n");
  EXPECT_EQ(shown.at("User"), "bbs");
  EXPECT_EQ(unit_words(shown.at("ReadWritePaths")),
            (std::vector<std::string>{"/srv/c/BBS/TSC", "/srv/c/BBS/DISP"}));
  const EnvironmentValue options = environment_value(shown.at("Environment"), "TSC_POST_OPTIONS");
  EXPECT_TRUE(options.set);
  EXPECT_EQ(options.value, "--drive C=/srv/c --last 5");
  EXPECT_EQ(environment_value(shown.at("Environment"), "B").value, "say \"hi\"");
  EXPECT_FALSE(environment_value(shown.at("Environment"), "TSC").set);
  EXPECT_EQ(watched_directory(shown.at("Paths")), "/srv/c/BBS/TSC");
  EXPECT_EQ(watched_directory(""), "");
}

TEST(UnitCheck, ReadWritePathsTakeInADirectoryAndWhatIsBelowIt) {
  const std::vector<std::string> allowed = {"/srv/c/BBS/TSC", "/var/www"};
  EXPECT_TRUE(covered_by("/srv/c/BBS/TSC", allowed));
  EXPECT_TRUE(covered_by("/var/www/bbs", allowed));
  EXPECT_FALSE(covered_by("/srv/c/BBS/TSCX", allowed));
  EXPECT_FALSE(covered_by("/srv/c/BBS", allowed));
  EXPECT_TRUE(covered_by("/anything", {"/"}));
}

// The same options however they are spelt: TSC_POST_OPTIONS is split at
// blanks, the check's own arguments come from the shell.
TEST(UnitCheck, OptionsCompareAsARunTakesThem) {
  EXPECT_EQ(options_of_run(option_words("--drive C=/srv/c  --last 5")),
            options_of_run({"--drive=C=/srv/c", "--marker", "--check", "--last", "5", "--unit",
                            "tsc-post@x"}));
  EXPECT_NE(options_of_run(option_words("--drive C=/srv/c")),
            options_of_run({"--drive", "C=/srv/c", "--last", "5"}));
}

TEST(UnitCheck, InstanceNamesAreSystemdEscapesOfTheDirectory) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/srv/dosbox/c/BBS/TSC", "srv-dosbox-c-BBS-TSC"},
      {"/home/bbs/.dosemu/drive_c/BBS/TSC", "home-bbs-.dosemu-drive_c-BBS-TSC"},
      {"/srv/my-board/tsc/", "srv-my\\x2dboard-tsc"},
      {"/.hidden//x y", "\\x2ehidden-x\\x20y"},
      {"/", "-"},
  };
  const std::string tool = tsc::test::find_on_path("systemd-escape");
  for (const auto& [path, name] : cases) {
    EXPECT_EQ(escaped_path(path), name) << path;
    if (tool.empty()) continue;
    const tsc::test::RunResult escaped = tsc::test::run_program(tool, {"--path", path});
    EXPECT_EQ(escaped.out, name + "\n") << "systemd-escape --path " << path;
  }
  EXPECT_EQ(unit_base("tsc-post@srv-c.path"), "tsc-post@srv-c");
  EXPECT_EQ(unit_base("tsc-post@srv-c"), "tsc-post@srv-c");
}

}  // namespace
}  // namespace tsc::post
