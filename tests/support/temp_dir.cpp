/*
 * Holds each test's files in a fresh directory that is deleted with its TempDir, and lets
 * InDirectory switch the whole process's working directory for a scope, with file faults reported
 * as test failures.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tsc::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tsc-test-XXXXXX").string();
  // mkdtemp fills in the X's inside pattern itself, so the name is copied to path_ before pattern
  // goes.
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("cannot make a temporary directory");
  path_ = made;
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports a failed removal there and does not throw out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << file(name);
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << file(name);
    return {};
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(std::string_view name) const {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(file(name).c_str(), &st) == 0;
}

InDirectory::InDirectory(const std::string& path) {
  // getcwd allocates the buffer here, hence the free.
  char* old = getcwd(nullptr, 0);
  if (old != nullptr) old_ = old;
  free(old);
  if (chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot change to " << path;
}

InDirectory::~InDirectory() {
  if (chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot change back to " << old_;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tsc::test
