#pragma once
// The file a manual is saved to: created (or emptied) for writing and written
// through a 1024-byte buffer, so that a failed write shows when the buffer is
// written out. Every operation reports success or failure; nothing throws.

#include <string>
#include <string_view>

namespace tsc::viewer {

inline constexpr std::size_t kOutputBufferSize = 1024;

// open(2) that does not wait for a reader when the name is a pipe (it fails
// instead); what is opened then writes as usual, waiting when it must.
int open_without_waiting(const std::string& path, int flags, int mode = 0);

// Whether a file of that name can be opened for reading. A directory is not a
// file the manual could be saved over.
bool output_file_exists(const std::string& path);

// Deletes the file; a failure is not reported (there is nothing left to save).
void delete_output_file(const std::string& path);

class OutputFile {
 public:
  OutputFile() = default;
  // Closes the file if it is still open; a failure then is not reported.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, emptying one that exists.
  bool create(const std::string& path);
  // Puts the bytes in the buffer, writing it out each time it is full. Once a
  // write has failed every later one fails too.
  bool write(std::string_view bytes);
  // Writes out what the buffer holds and closes the file; false when either
  // fails (a full disk often shows only here).
  bool close();

 private:
  bool flush();
  int fd_ = -1;
  bool failed_ = false;
  std::string buffer_;
};

}  // namespace tsc::viewer
