#pragma once
// What the sysop does about a failure: the fix that --check gives on each of
// its FAIL lines, and a run on its failure line where the fault alone tells
// it. A fix is a few words, then, where a command carries it out, ": " and
// the command, written for the shell the sysop types it in:
//   make the directory as bbs: sudo -u bbs mkdir -p /srv/dosbox/c/BBS/DISP
// The words before the command hold no ": ", so the command is all that
// follows the first one.

#include <string>

#include "post/steps.h"

namespace tsc::post {

// Who carries a fix out, for the commands it gives.
struct FixContext {
  std::string user;           // the user a run is made as, who owns the board's files
  bool root_shell = false;    // the sysop types as root (tsc-post was started by root)
  bool through_sudo = false;  // the sysop started it through sudo -u USER
};

// The context of this process: its user, and how it was started. Taken
// before a run started by root becomes the program directory's owner.
FixContext fix_context_at_start();

// The context of this process, as it was started: taken before a run started
// by root becomes the program directory's owner (whose name `user` is then
// to become).
FixContext fix_context_at_start();

// The context of a sysop who reads a run's line in the journal, at a shell
// with sudo.
FixContext fix_context_of_journal();

// `command` as the sysop runs it as the board's user, and as root.
std::string as_user(const FixContext& context, const std::string& command);
std::string as_root(const FixContext& context, const std::string& command);

// The path as one shell word: as it is when it holds only plain characters,
// else in single quotes.
std::string shell_word(const std::string& path);

// "PROSE: COMMAND".
std::string fix_with(const std::string& prose, const std::string& command);

// The fix of a directory that takes no new file from the run's user
// (Failure::not_owner, Failure::directory_not_writable), given on a run's
// failure line too; "" for another kind.
std::string directory_fix(const StepFailure& failure, const FixContext& context);

}  // namespace tsc::post
