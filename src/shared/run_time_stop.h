#pragma once
// The run-time stop: how the generator and the configuration program end when
// a file, text or console operation fails. One exception type carries the
// failure text, the file it is about and where it happened up to main(), which
// reports it.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace tsc {

// Where in the source an operation was called from, for the address of a
// run-time stop. As a default argument it names the caller's line.
struct SourcePlace {
  const char* file = "";
  unsigned line = 0;

  static constexpr SourcePlace here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

class RunTimeStop : public std::exception {
 public:
  explicit RunTimeStop(std::string text, SourcePlace where = SourcePlace::here());
  // A stop about a file: `file` is its name as the program opened it.
  RunTimeStop(std::string text, std::string file, SourcePlace where = SourcePlace::here());
  // A stop for a failed system call: `error` is its errno, which a program
  // that runs the generator inside itself gives in the system's own words.
  RunTimeStop(std::string text, std::string file, int error,
              SourcePlace where = SourcePlace::here());

  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const { return text_; }
  // The file the failed operation was on; empty for a stop about none (memory
  // running out, the console).
  const std::string& file() const { return file_; }
  // The errno of the failed call; 0 for a stop of the program's own (the end
  // of the input, a file that is no regular file).
  int error() const { return error_; }
  // Two groups of four upper-case hexadecimal digits: the source file (a hash
  // of its name) and the line of the operation that failed, so a maintainer can
  // find it again in the same release.
  std::string address() const;

 private:
  std::string text_;
  std::string file_;
  int error_ = 0;
  std::uint16_t segment_;
  std::uint16_t offset_;
};

// "<text> in module <module padded to 8> at address XXXX:XXXX"
std::string stop_message(const RunTimeStop& stop, std::string_view module);

inline constexpr const char* kInputPastEnd = "Input past end of file";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr int kStopExitCode = 255;

}  // namespace tsc
