#pragma once
// A scratch directory for one test, removed with everything in it afterwards.

#include <string>
#include <string_view>

namespace tsc::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(std::string_view name) const;
  void write(std::string_view name, std::string_view bytes) const;
  // The whole file; fails the test when it cannot be read.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

// Makes a directory the current one for its lifetime, as the programs under
// test work in theirs; the old one comes back afterwards.
class InDirectory {
 public:
  explicit InDirectory(const std::string& path);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string old_;
};

// The whole file at path, or an empty string when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace tsc::test
