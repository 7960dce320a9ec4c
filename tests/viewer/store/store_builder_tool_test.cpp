// The build-time command, run as the build runs it.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "store_builder/store_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::store_builder {
namespace {

using tsc::test::bin_path;
using tsc::test::run_program;
using tsc::test::TempDir;

// The numbers of the array `name` in a generated source.
std::vector<std::uint8_t> array_in(const std::string& cpp, const std::string& name) {
  std::size_t at = cpp.find(name);
  // An absent name gives an empty vector, which then fails the caller's comparison with the
  // expected image.
  if (at == std::string::npos) return {};
  at = cpp.find('{', at);
  std::size_t end = cpp.find('}', at);
  std::vector<std::uint8_t> bytes;
  std::istringstream numbers(cpp.substr(at + 1, end - at - 1));
  // Numbers are read as int because >> into a uint8_t would take a single character. A number is
  // kept once a comma has been read after it, so "7, 8," gives two bytes and "7, 8" gives one.
  int value;
  char comma;
  while (numbers >> value >> comma) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

TEST(StoreBuilderTool, WritesBothImagesAsArrays) {
  TempDir dir;
  const std::string source = "#title Tool\n#scheme 4\nA{tab}B\n{b}x{/b}\n";
  dir.write("manual.txt", source);
  auto r =
      run_program(bin_path("tsc-store-builder"), {dir.file("manual.txt"), dir.file("manual.cpp")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::string cpp = dir.read("manual.cpp");
  EXPECT_NE(cpp.find("constexpr std::uint8_t kManualText[64512] = {"), std::string::npos);
  EXPECT_NE(cpp.find("constexpr std::uint8_t kManualHeader[36946] = {"), std::string::npos);
  EXPECT_NE(cpp.find("ManualStore ManualStore::built_in()"), std::string::npos);
  // The same source is built again inside the test, so the generated arrays are checked byte for
  // byte against the library's images. The bracket in each name ties the search to the array's
  // declaration.
  BuildResult built = build_store(source);
  EXPECT_EQ(array_in(cpp, "kManualText["), built.images.text_area);
  EXPECT_EQ(array_in(cpp, "kManualHeader["), built.images.header);
  // The temporary file beside the output must not outlive a successful run.
  EXPECT_FALSE(dir.exists("manual.cpp.tmp"));
}

TEST(StoreBuilderTool, SizesWithAndWithoutFragments) {
  struct Case {
    std::string source;
    std::string bytes;  // the last two lines of the report
  };
  // Each line end counts as one byte: " the" and "xy" take 5 + 3 = 8 bytes, packed 2 + 3 = 5. In
  // "nation", n, ation and the line end make 3, where n, at, ion and the line end would make 4.
  const Case cases[] = {
      // " the" packs into one byte; "x" and "y" have no fragment of their own.
      {"#section A\n the\nxy\n",
       "text bytes:                8 of 64512\ntext bytes with fragments: 5 of 64512\n"},
      // "ation" is one fragment, though "at" and "ion" are fragments too.
      {"nation\n",
       "text bytes:                7 of 64512\ntext bytes with fragments: 3 of 64512\n"},
      // The pound sign stands for itself; another byte above 126 has no fragment.
      {"{x9C}\n{xE0}\n",
       "text bytes:                4 of 64512\n"
       "text bytes with fragments: none, manual line 2 holds a byte no fragment stands for\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TempDir dir;
    dir.write("manual.txt", c.source);
    auto r = run_program(bin_path("tsc-store-builder"), {"--sizes", dir.file("manual.txt")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Counts of lines and sections come before these two lines, so the end of the report is
    // compared here and its beginning below.
    EXPECT_TRUE(r.out.ends_with(c.bytes)) << r.out;
    EXPECT_FALSE(dir.exists("manual.cpp"));
  }
  TempDir dir;
  dir.write("manual.txt", "#section A\none\n#section B\ntwo\nthree\n");
  auto r = run_program(bin_path("tsc-store-builder"), {"--sizes", dir.file("manual.txt")});
  EXPECT_TRUE(
      r.out.starts_with("lines:                     3 of 16800\n"
                        "named sections:            2 of 56\n"
                        "section starts:            2 of 140\n"))
      << r.out;
}

TEST(StoreBuilderTool, RefusedSourceWritesNothing) {
  TempDir dir;
  // The first line is good, so the refusal comes after acceptable text, and still no output may
  // appear. The tool puts its name and the source path before the builder's message.
  dir.write("bad.txt", "fine\n#scheme 40\n");
  auto r = run_program(bin_path("tsc-store-builder"), {dir.file("bad.txt"), dir.file("out.cpp")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tsc-store-builder: " + dir.file("bad.txt") +
                       ": line 2: #scheme needs a number from 0 to 18, not \"40\"\n");
  EXPECT_FALSE(dir.exists("out.cpp"));
}

TEST(StoreBuilderTool, FileAndCommandLineFailures) {
  TempDir dir;
  dir.write("manual.txt", "x\n");

  auto missing =
      run_program(bin_path("tsc-store-builder"), {dir.file("none.txt"), dir.file("out.cpp")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "tsc-store-builder: cannot read " + dir.file("none.txt") +
                             ": No such file or directory\n");

  // A directory where the output should go: the old one stays, nothing is left behind.
  dir.write("manual.txt", "x\n");
  std::string blocked = dir.file("out.cpp");
  // A directory in the output's place makes the write fail whatever rights the test runs with.
  ASSERT_EQ(run_program("/bin/mkdir", {blocked}).exit_code, 0);
  auto unwritable = run_program(bin_path("tsc-store-builder"), {dir.file("manual.txt"), blocked});
  EXPECT_EQ(unwritable.exit_code, 1);
  // The reason after the last colon is left unchecked; it shows up in the failure text instead.
  EXPECT_TRUE(unwritable.err.starts_with("tsc-store-builder: cannot write " + blocked + ": "))
      << unwritable.err;
  EXPECT_FALSE(dir.exists("out.cpp.tmp"));

  auto usage = run_program(bin_path("tsc-store-builder"), {dir.file("manual.txt")});
  // Exit code 2 marks a wrong command line, as against 1 for a refused source or a file that
  // cannot be read or written.
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_EQ(usage.err,
            "usage: tsc-store-builder MANUAL-SOURCE OUTPUT.cpp\n"
            "       tsc-store-builder --sizes MANUAL-SOURCE\n");
}

}  // namespace
}  // namespace tsc::store_builder
