#pragma once
// A program started by root in a tree that other users can change. Root may
// open anything, so a run of root's in such a tree could be led by another
// user (a planted link, a batch file of the board's, a directory swapped in
// time) to write, read or give away a file of root's.
//
// The rule, the same for every program: started by root, a run acts as root
// only where nobody else can change what it opens. Before it opens anything,
// it looks at every directory on the way to the files it works with (see
// directories_on_the_way in shared/guarded_path.h):
//   - where one belongs to a user other than root, the run becomes that user,
//     with that user's groups as a login gives them, before it opens a file:
//     it then reads and writes only what that user may, and what it leaves is
//     that user's; where two such directories belong to two users, it refuses;
//   - where one that root owns may be written by its group or by everyone, it
//     refuses: nobody is the one user to become. A sticky bit keeps others
//     from moving root's entries, so a directory only passed on the way (/tmp
//     above a directory of root's) may have it; one that holds the run's files
//     may not, since others could still make names there.
// A refusal is one line that names the directory and the fix.
//
// A run that is root after all that also reads no file with a second name (a
// hard link may make a file of someone else's look like one of the board's)
// and no file of a user other than root and the run's own.

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace tsc {

// Whether only root can change the directory `st`: root's, and no other
// write bit, but for a sticky bit on one the run only passes.
bool only_root_can_change(const struct stat& st, bool holds_files);

// Who a run started by root acts as.
struct RunUser {
  bool refused = false;
  std::string dir;     // the directory the refusal names, or one of the user's
  std::string reason;  // why it is refused, without the fix
  std::string fix;     // what the sysop can do about it
  uid_t uid = 0;       // the user to become; 0: root stays root
  std::string name;    // that user's name ("uid N" where the system has none)
};

// The user for a run that opens `files` and works in `directories` (full
// paths, or paths from the current directory), as the rule above chooses.
RunUser run_user_for(const std::vector<std::string>& directories,
                     const std::vector<std::string>& files);

// Becomes `user` for good (groups, group, then user): 0, or the errno.
int become(const RunUser& user);

// For a program that stays root between files it is given one at a time
// (tsc-doc's saved file and printer file, named while it runs): started by
// root, runs `work`, which opens, looks up or removes `path`, as the user the
// rule chooses for that file alone, with that user's groups, group and user
// as the effective ones for the time `work` takes, root's again after it.
// Not started by root: runs `work` as it is. False, without running `work`,
// after a refusal, whose line ("PROGRAM: DIR: REASON; fix: FIX") is then in
// `refusal`, or where the user cannot be taken on.
bool as_owner_of(const char* program, const std::string& path, const std::function<void()>& work,
                 std::string& refusal);

// Whether this program was started by root: it chose its run's user so.
bool started_by_root();

// Why a run started by root does not read the file `st`, or "": a second
// name, or an owner other than root and the user the run is made as.
std::string refused_source(const struct stat& st);

// For the programs that work in the current directory and on the files they
// are given (bbstsc2, tsc-cfg, tsc-show): started by root, becomes the user
// the rule chooses for `files`; false after a refusal, which is written on
// standard error as "PROGRAM: DIR: REASON; fix: FIX". Anyone else: true at
// once.
bool act_as_owner(const char* program, const std::vector<std::string>& files);

}  // namespace tsc
