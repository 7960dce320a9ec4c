#pragma once
// Where the lines of the display file go: the file itself in a run, memory in
// tests and in the fuzzer.

#include <string_view>

#include "shared/dos_file.h"

namespace tsc::generator {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // One whole line, given without its line end.
  virtual void write_line(std::string_view line) = 0;
};

// Writes every line to the display file as a print-line (the line, then CR LF).
class PrintLineSink final : public LineSink {
 public:
  explicit PrintLineSink(OutputFile& file) : file_(file) {}
  void write_line(std::string_view line) override;

 private:
  OutputFile& file_;
};

}  // namespace tsc::generator
