#pragma once
// A file of the installation written anew without touching the old one until
// the new one is complete: the new bytes go to a temporary file beside it, and
// only a rename puts them in its place (see Replacement in
// shared/temporary_file.h). A run that stops before then (the end of the
// answers, Ctrl-C, a full disk) leaves the old file exactly as it was.
//
// The two files of the installation go in as a pair: BBSTSC.CFG and
// POSTCALL.BAT are old together or new together.

#include <string>
#include <string_view>

#include "shared/dos_file.h"
#include "shared/run_time_stop.h"
#include "shared/temporary_file.h"

namespace tsc::configure {

// What the new file is called when old ones of other spellings exist.
enum class Spelling {
  // The one file the generator will read: the new file gets the name as
  // written, and every other spelling of it goes once it is in place, so that
  // the generator's lookup (in its own spelling) cannot find a stale one. An
  // old file reached through a link is replaced where it lies, and the link is
  // the one spelling kept.
  OnlyOne,
  // The old file's own spelling, kept as it was found; other spellings stay.
  AsFound,
};

// Stops the run before anything changes when the file cannot be replaced: an
// old file that is read-only (no owner write bit, as DOS keeps it, whoever
// runs the program), a directory of that name, or a directory that takes no
// new files all give "Path/File access error". With OnlyOne every spelling of
// the name is an old file.
void check_replaceable(std::string_view name, Spelling spelling,
                       SourcePlace where = SourcePlace::here());

class FileReplacement {
 public:
  // Creates the temporary file beside the file `name` stands for.
  FileReplacement(std::string_view name, Spelling spelling,
                  SourcePlace where = SourcePlace::here());
  // The temporary file goes when it was not put in place.
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  OutputFile& out() { return out_; }
  // Writes everything out and waits until the disk holds it.
  void finish(SourcePlace where = SourcePlace::here());

  // Puts `first` and then `second` (both finished) in place as one. The
  // signals that end the program wait until both are in; the old first file
  // keeps a second name, its own name and ".OLD", until then, and comes back
  // under its own name when the second cannot be put in place (a first file
  // that had no old one goes). Once both renames are on the disk with their
  // directories, the second name goes, and so do the other spellings of a
  // file that is to be the only one. Killed outright or cut off by a power
  // loss between the two renames, the run leaves the ".OLD" name behind: the
  // sign that the pair may be mixed.
  friend void put_pair_in_place(FileReplacement& first, FileReplacement& second, SourcePlace where);

 private:
  void remove_other_spellings(SourcePlace where);

  std::string name_;  // the name as written
  std::string kept_;  // the spelling through which the new file is found
  Spelling spelling_;
  Replacement replacement_;
  OutputFile out_;
};

void put_pair_in_place(FileReplacement& first, FileReplacement& second,
                       SourcePlace where = SourcePlace::here());

// The second name that the old file `name` keeps while its pair goes in.
std::string kept_old_name(std::string_view name);

}  // namespace tsc::configure
