// The man pages under the tools Debian checks and reads them with: mandoc's
// lint, groff's warnings, and man itself rendering each file (man -l).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "install/source_tree.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace tsc::test {
namespace {

// Full paths, section 1 before section 5, each sorted by name.
std::vector<std::string> man_pages() {
  std::vector<std::string> pages;
  for (const char* suffix : {".1", ".5"}) {
    for (const std::string& name : source_files("man", suffix)) {
      pages.push_back(TSC_SOURCE_DIR "/man/" + name);
    }
  }
  return pages;
}

// The text after ".SH NAME" up to the next request: "bbstsc2 \- ...".
std::string name_line(const std::string& page) {
  const std::string source = read_file(page);
  const std::size_t at = source.find("\n.SH NAME\n");
  if (at == std::string::npos) return "";
  // 10 is the length of "\n.SH NAME\n", so the text starts on the line after the request.
  const std::size_t start = at + 10;
  return source.substr(start, source.find('\n', start) - start);
}

TEST(ManPages, EveryProgramHasItsPageWhoseNameLineIsItsSummary) {
  std::set<std::string> pages;
  for (const std::string& name : source_files("man", ".1")) pages.insert(name);
  std::set<std::string> expected;
  for (const ProgramSummary& s : program_summaries()) {
    expected.insert(s.program + ".1");
    std::string line = s.line;
    // The page's source writes the dash as "\-", so "bbstsc2 - build" must read "bbstsc2 \- build"
    // there. A summary without " - " makes replace throw, which fails the test.
    line.replace(line.find(" - "), 3, " \\- ");
    EXPECT_EQ(name_line(TSC_SOURCE_DIR "/man/" + s.program + ".1"), line);
  }
  // Comparing whole sets catches both a program without a page and a page without a program.
  EXPECT_EQ(pages, expected);
  // These pages belong to files, not programs, and have no summary to match; a NAME line that is
  // not empty is enough.
  for (const char* file : {"BBSTSC.CFG.5", "CALLERS.BBS.5", "ACTIVITY.1.5", "POSTCALL.BAT.5"}) {
    EXPECT_NE(name_line(TSC_SOURCE_DIR "/man/" + std::string(file)), "") << file;
  }
}

TEST(ManPages, MandocLintIsClean) {
  TSC_SKIP_WITHOUT("mandoc");
  for (const std::string& page : man_pages()) {
    RunResult r = run_program(find_on_path("mandoc"), {"-T", "lint", page});
    EXPECT_EQ(r.exit_code, 0) << page;
    // Both streams must be empty, so a message that leaves the exit code at 0 still fails the
    // page.
    EXPECT_EQ(r.out + r.err, "") << page;
  }
}

TEST(ManPages, GroffWarnsOfNothing) {
  TSC_SKIP_WITHOUT("groff");
  for (const std::string& page : man_pages()) {
    // -ww turns on every groff warning and -z suppresses the formatted page, so whatever is
    // printed is a diagnostic.
    RunResult r = run_program(find_on_path("groff"), {"-man", "-ww", "-z", page});
    EXPECT_EQ(r.exit_code, 0) << page;
    EXPECT_EQ(r.out + r.err, "") << page;
  }
}

TEST(ManPages, ManRendersEachPage) {
  TSC_SKIP_WITHOUT("man");
  for (const std::string& page : man_pages()) {
    // Plain ASCII, wide enough that the NAME line stays one line.
    RunResult r = run_program(find_on_path("man"), {"-l", page},
                              {"", "", {"LC_ALL=C", "MANWIDTH=200", "MANPAGER=cat"}, 60});
    EXPECT_EQ(r.exit_code, 0) << page << r.err;
    EXPECT_EQ(r.err, "") << page;
    std::string name = name_line(page);
    // Undoes the escape for the comparison with rendered text, where the dash is a plain "-".
    name.replace(name.find(" \\- "), 4, " - ");
    // man sets the body of a section seven columns in, hence the blanks before the name.
    EXPECT_NE(r.out.find("\nNAME\n       " + name + "\n"), std::string::npos) << page << r.out;
    EXPECT_NE(r.out.find("\nSYNOPSIS\n"), std::string::npos) << page;
  }
}

}  // namespace
}  // namespace tsc::test
