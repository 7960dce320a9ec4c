#pragma once
// Starting one of the programs with its standard streams set up the way a
// fault needs them: closed, a pipe whose reader has gone, a full device.

#include <string>
#include <vector>

namespace tsc::test {

enum class Stream { Closed, BrokenPipe, FullDevice, File };

struct FaultRun {
  std::string program;            // path of the executable
  std::vector<std::string> args;  // after the program name
  std::string cwd;
  std::string input_file;  // standard input when `in` is File
  Stream in = Stream::File;
  Stream out = Stream::File;  // File: /dev/null
  Stream err = Stream::File;  // File: /dev/null
  std::string error_file;     // standard error when `err` is File (default /dev/null)
  long file_size_limit = -1;  // bytes a file may grow to; beyond, writes fail with EFBIG
  bool as_nobody = false;     // when the test runs as root: as user nobody, who
                              // cannot override permission bits
};

// Runs it to the end; the exit status, or 128 + the signal that ended it.
// `max_rss_kb`, when given, gets the most memory it held at once.
int run_with_streams(const FaultRun& run, long* max_rss_kb = nullptr);

}  // namespace tsc::test
