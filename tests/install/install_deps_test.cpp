// tools/install-deps with the package tools replaced by stand-ins on PATH: a
// dpkg-query that knows two packages as missing, an id that says who runs
// it, an apt-get that only records what it was asked. As root it installs the
// missing ones; as anyone else it prints the one apt-get line and carries on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

void write_program(const TempDir& dir, const std::string& name, const std::string& script) {
  dir.write(name, "#!/bin/sh\n" + script);
  chmod(dir.file(name).c_str(), 0755);
}

void write_apt_get(const TempDir& tools) {
  write_program(tools, "apt-get", "echo \"$*\" >>\"" + tools.file("apt-get.log") + "\"\n");
}

// install-deps with the stand-ins in `tools` first on PATH.
RunResult run_install_deps(const TempDir& tools, const std::vector<std::string>& args = {}) {
  const char* path = std::getenv("PATH");
  const std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  return run_program(TSC_SOURCE_DIR "/tools/install-deps", args,
                     {"", "", {"PATH=" + tools.path() + ":" + rest}, 30});
}

// A machine on which tmux and chromium are missing, run by user `uid`.
RunResult install_deps_as(const TempDir& tools, const std::string& uid) {
  write_program(tools, "dpkg-query",
                "case \"$3\" in tmux|chromium) exit 1 ;; esac\n"
                "printf 'install ok installed'\n");
  write_program(tools, "id", "echo " + uid + "\n");
  write_apt_get(tools);
  return run_install_deps(tools);
}

TEST(InstallDeps, AsAnotherUserItPrintsTheOneLineAndCarriesOn) {
  TempDir tools;
  RunResult r = install_deps_as(tools, "1000");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("\n  sudo apt-get install --no-install-recommends tmux chromium\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(tools.exists("apt-get.log"));
}

TEST(InstallDeps, AsRootItInstallsWhatIsMissing) {
  TempDir tools;
  RunResult r = install_deps_as(tools, "0");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(tools.read("apt-get.log"),
            "update -q\ninstall -y -q --no-install-recommends tmux chromium\n");
}

TEST(InstallDeps, ForTheProgramsAloneOnlyTheBuildPackagesAreInstalled) {
  TempDir tools;
  // Nothing at all is installed: only the programs' build tools are asked for.
  write_program(tools, "dpkg-query", "exit 1\n");
  write_program(tools, "id", "echo 0\n");
  write_apt_get(tools);
  RunResult r = run_install_deps(tools, {"--build"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(tools.read("apt-get.log"),
            "update -q\ninstall -y -q --no-install-recommends build-essential cmake ninja-build "
            "libncurses-dev libcurl4-openssl-dev\n");
}

TEST(InstallDeps, NothingMissingNothingDone) {
  TempDir tools;
  write_program(tools, "dpkg-query", "printf 'install ok installed'\n");
  write_apt_get(tools);
  RunResult r = run_install_deps(tools);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_FALSE(tools.exists("apt-get.log"));
}

}  // namespace
}  // namespace tsc::test
