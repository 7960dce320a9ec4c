// `make install` as a packager runs it: cmake --install of this build into a
// DESTDIR with the prefix /usr. Then every installed program is run from
// there, and bbstsc2 makes a display file from the sample log that the
// installed tsc-sample-log writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "install/source_tree.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

namespace fs = std::filesystem;

constexpr char kDocDir[] = "usr/share/doc/bbs-callers-list";

// Every file and link below root, as paths relative to it.
std::set<std::string> installed_files(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

// What the checkout says must be installed, and nothing more.
std::set<std::string> expected_files() {
  std::set<std::string> files;
  for (const ProgramSummary& s : program_summaries()) files.insert("usr/bin/" + s.program);
  for (const char* section : {"1", "5"}) {
    for (const std::string& page : source_files("man", std::string(".") + section)) {
      files.insert(std::string("usr/share/man/man") + section + "/" + page);
    }
  }
  files.insert(std::string(kDocDir) + "/README.md");
  files.insert(std::string(kDocDir) + "/BBSTSC.CFG");
  for (const std::string& unit : source_files("contrib/systemd", "")) {
    files.insert(std::string(kDocDir) + "/systemd/" + unit);
  }
  return files;
}

class Installed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir;
    install_ = run_program(TSC_CMAKE, {"--install", TSC_BUILD_DIR, "--prefix", "/usr"},
                           {"", "", {"DESTDIR=" + root_->path()}, 120});
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(install_.exit_code, 0) << install_.out << install_.err; }

  static std::string path(const std::string& relative) { return root_->path() + "/" + relative; }

  static TempDir* root_;
  static RunResult install_;
};

TempDir* Installed::root_ = nullptr;
RunResult Installed::install_;

TEST_F(Installed, ExactlyTheProgramsManPagesAndDocuments) {
  const std::set<std::string> files = installed_files(root_->path());
  const std::set<std::string> expected = expected_files();
  EXPECT_EQ(files, expected);
  EXPECT_EQ(read_file(path(std::string(kDocDir) + "/BBSTSC.CFG")),
            read_file(TSC_SOURCE_DIR "/examples/BBSTSC.CFG"));
}

TEST_F(Installed, EveryProgramAnswersHelpAndVersionFromWhereItWasInstalled) {
  const std::vector<ProgramSummary> summaries = program_summaries();
  ASSERT_GE(summaries.size(), 4u);
  for (const ProgramSummary& s : summaries) {
    const std::string program = path("usr/bin/" + s.program);
    RunResult version = run_program(program, {"--version"});
    EXPECT_EQ(version.exit_code, 0) << s.program;
    EXPECT_EQ(version.out, s.program + " " TSC_VERSION "\n");
    RunResult help = run_program(program, {"--help"});
    EXPECT_EQ(help.exit_code, 0) << s.program;
    EXPECT_EQ(help.out.rfind(s.line + "\n", 0), 0u) << help.out;
  }
}

TEST_F(Installed, TheGeneratorMakesTheDisplayFileFromTheSampleLog) {
  // The sample log with today's calls, written by the installed tool as a
  // sysop without a board would, beside the installed sample configuration.
  TempDir board;
  RunResult sample = run_program(path("usr/bin/tsc-sample-log"), {"sample", "ACTIVITY.1"},
                                 {board.path(), "", {}, 30});
  ASSERT_EQ(sample.exit_code, 0) << sample.err;
  board.write("BBSTSC.CFG", read_file(path(std::string(kDocDir) + "/BBSTSC.CFG")));

  RunResult run = run_program(path("usr/bin/bbstsc2"), {}, {board.path(), "", {}, 30});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::string installed_output = board.read("CALLERS.BBS");
  EXPECT_EQ(installed_output.rfind("@CLS@@NOPAUSE@@0E@The Demo Board - open 24 hours a day\r\n", 0),
            0u);

  // The same bytes as the program in the build tree writes.
  run = run_program(bin_path("bbstsc2"), {}, {board.path(), "", {}, 30});
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(board.read("CALLERS.BBS"), installed_output);
  EXPECT_GT(installed_output.size(), 932u);  // more than the frame of an empty day
}

}  // namespace
}  // namespace tsc::test
