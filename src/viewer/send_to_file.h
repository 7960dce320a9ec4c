#pragma once
// Saving the manual, one section or the screen's lines as a plain text file
// (the T key of the pager), and the file it is saved to.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "shared/file_descriptor.h"
#include "viewer/viewer_context.h"

namespace tsc::viewer {

// The file is created (or emptied) for writing and written through a
// 1024-byte buffer, so that a failed write shows when the buffer is written
// out. Every operation reports success or failure; nothing throws.

inline constexpr std::size_t kOutputBufferSize = 1024;

// open(2) that does not wait for a reader when the name is a pipe (it fails
// instead); what is opened then writes as usual, waiting when it must.
FileDescriptor open_without_waiting(const std::string& path, int flags, mode_t mode = 0);

// Whether a file of that name can be opened for reading. A directory is not a
// file the manual could be saved over.
bool save_file_exists(const std::string& path);

class SaveFile {
 public:
  SaveFile() = default;
  // Closes the file if it is still open; a failure then is not reported.
  ~SaveFile();
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  // Creates the file, emptying one that exists.
  bool create(const std::string& path);
  // Puts the bytes in the buffer, writing it out each time it is full. Once a
  // write has failed every later one fails too.
  bool write(std::string_view bytes);
  // Writes out what the buffer holds and closes the file; false when either
  // fails (a full disk often shows only here).
  bool close();
  // Closes the file and deletes it, but only when it is a plain file that this
  // run created or emptied and the name still leads to it: a device or a pipe
  // named as the file (even /dev/null) stays where it is.
  void discard();

 private:
  bool flush();
  FileDescriptor fd_;
  bool failed_ = false;
  std::string buffer_;
  std::string path_;
  // The plain file created or emptied, as the file system knows it.
  bool deletable_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Asks the scope and the file name (offering the last one), asks before an
// existing file is overwritten, and writes the lines with CR LF line ends and
// the markup codes as "<" and ">". Returns with the status lines redrawn.
void run_send_to_file(ViewerContext& ctx);

}  // namespace tsc::viewer
