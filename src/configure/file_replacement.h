#pragma once
// A file of the installation written anew without touching the old one until
// the new one is complete: the new bytes go to a temporary file beside it, and
// only a rename puts them in its place. A run that stops before then (the end
// of the answers, Ctrl-C, a full disk) leaves the old file exactly as it was.

#include <string>
#include <string_view>

#include "shared/dos_file.h"
#include "shared/run_time_stop.h"
#include "shared/temporary_file.h"

namespace tsc::configure {

// What the new file is called when an old one of another spelling exists.
enum class Spelling {
  AsWritten,  // the name as written; the old spelling goes (an old file was deleted first)
  AsFound,    // the old file's own spelling (an old file was emptied and written)
};

// Stops the run before anything changes when the file cannot be replaced: an
// old file that is read-only (no owner write bit, as DOS keeps it, whoever
// runs the program), a directory of that name, or a directory that takes no
// new files all give "Path/File access error".
void check_replaceable(std::string_view name, SourcePlace where = SourcePlace::here());

class FileReplacement {
 public:
  // Creates the temporary file beside the file `name` stands for. An old file
  // that is no regular file (a device) cannot be renamed over: it is written
  // in place, as before.
  FileReplacement(std::string_view name, Spelling spelling,
                  SourcePlace where = SourcePlace::here());
  // The temporary file goes when it was not put in place.
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  OutputFile& out() { return out_; }
  // Writes everything out and waits until the disk holds it.
  void finish(SourcePlace where = SourcePlace::here());
  // Renames the new file over the old one.
  void put_in_place(SourcePlace where = SourcePlace::here());

 private:
  struct Plan;
  explicit FileReplacement(Plan plan);
  std::string old_;     // the old file's name as found, or the name as written
  std::string dest_;    // what the new file becomes (an old link's target)
  TemporaryName temp_;  // empty when writing in place
  OutputFile out_;
};

}  // namespace tsc::configure
