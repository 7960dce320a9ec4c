/*
 * Runs the command line: it either builds the store and writes it out as C++ source, or only
 * reports sizes. The source is read whole into memory, and the output file is not touched until
 * the build has succeeded. errno is cleared before each file step, because file_failure prints
 * whatever it holds afterwards. Each path hands its exit status back through run.
 */
#include "store_builder/store_builder_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "store_builder/cpp_image.h"
#include "store_builder/store_builder.h"
#include "store_builder/store_sizes.h"

namespace tsc::store_builder {

namespace {

constexpr const char* kProgram = "tsc-store-builder";

bool read_whole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  out = bytes.str();
  // Judged by the input stream alone: an empty file makes the insertion into bytes fail, yet it
  // counts as read, with out empty.
  return !in.bad();
}

// Written beside the target and renamed over it, so that a failed run never
// leaves a half-written source for the build to compile.
bool write_whole(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test so that an error in flushing the last buffered bytes is seen; the
    // destructor would hide it.
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // std::remove may change errno, and the caller reports the reason the rename failed.
    int saved = errno;
    std::remove(temporary.c_str());
    errno = saved;
    return false;
  }
  return true;
}

int file_failure(const char* what, const std::string& path) {
  std::cerr << kProgram << ": cannot " << what << " " << path << ": " << std::strerror(errno)
            << "\n";
  return 1;
}

// "--sizes MANUAL-SOURCE": what the manual takes of the store, with and
// without fragments, on standard output; nothing is written.
int report_sizes(const std::string& source_path) {
  std::string source;
  errno = 0;
  if (!read_whole(source_path, source)) return file_failure("read", source_path);
  ReadResult read = read_manual_source(source);
  if (!read.error.empty()) {
    std::cerr << kProgram << ": " << source_path << ": " << read.error << "\n";
    return 1;
  }
  std::cout << size_report(measure_store(read.source));
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  // Must come before the general case, which also has argc 3; a source named just --sizes is
  // therefore taken as the option.
  if (argc == 3 && std::string(argv[1]) == "--sizes") return report_sizes(argv[2]);
  if (argc != 3) {
    std::cerr << "usage: " << kProgram << " MANUAL-SOURCE OUTPUT.cpp\n"
              << "       " << kProgram << " --sizes MANUAL-SOURCE\n";
    return 2;
  }
  const std::string source_path = argv[1];
  const std::string output_path = argv[2];

  std::string source;
  errno = 0;
  if (!read_whole(source_path, source)) return file_failure("read", source_path);

  BuildResult built = build_store(source);
  if (!built.ok()) {
    std::cerr << kProgram << ": " << source_path << ": " << built.error << "\n";
    return 1;
  }
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept;
  // "docs/a.txt" gives "a.txt".
  std::string name = source_path.substr(source_path.find_last_of('/') + 1);
  errno = 0;
  if (!write_whole(output_path, cpp_image(built.images, name))) {
    return file_failure("write", output_path);
  }
  return 0;
}

}  // namespace tsc::store_builder
