#pragma once
// The steps of a run, named as the journal names them, and how one fails: which
// step, the file (its full Linux path), why, and the kind of fault. A failure
// travels up to run(), which writes it as the one line the journal keeps, and
// the run ends with the display screen untouched; --check turns it into its
// FAIL line and picks the fix by its kind.

#include <string>

#include "shared/file_failure.h"
#include "show/publication.h"

namespace tsc::post::step {

// In the order a run takes them.
inline constexpr const char* kFindProgramDir = "find the program directory";
// Only for a run started as root: the user it is made as.
inline constexpr const char* kBecomeOwner = "choose the run's user";
inline constexpr const char* kFindMark = "find the call mark";
inline constexpr const char* kEnterProgramDir = "enter the program directory";
inline constexpr const char* kLock = "lock";
inline constexpr const char* kRemoveMark = "remove the call mark";
inline constexpr const char* kFindPaths = "find the paths";
inline constexpr const char* kCopyLog = "copy the log";
inline constexpr const char* kRunGenerator = "run the generator";
inline constexpr const char* kInstallScreen = "install the screen";
// After the screen is in place, one for each file of the list asked for:
// the --json file first, the --status file, then the formats of --html,
// --ansi ("write the web page").
inline constexpr const char* kWriteJson = "write the JSON file";
inline constexpr const char* kWriteStatus = "write the status file";
std::string write_output(const show::OutputFormat& format);
// The one step of --write-board-batch.
inline constexpr const char* kWriteBoardBatch = "write the board batch";
// With --check --unit: the installed units asked about.
inline constexpr const char* kCheckUnits = "check the units";

}  // namespace tsc::post::step

namespace tsc::post {

// What kind of fault stopped a step, told where the fault is found, so that
// whatever reads a failure (--check's fixes) goes by the kind and never by
// the words of its reason.
enum class Failure {
  // From the errno of a failed call (see fail_with_errno).
  missing,                // ENOENT: the file, or a directory on the way, is not there
  no_access,              // EACCES, EPERM: the run's user may not
  through_link,           // ELOOP: a symbolic link on the way, in the board's tree
  read_only_file_system,  // EROFS: a read-only mount, or a service's sandbox
  is_directory,           // EISDIR: a directory where a file must be
  out_of_memory,          // ENOMEM: the system had no memory to give the run
  system_error,           // any other errno: a disk, memory or kernel fault
  // Found by tsc-post itself.
  missing_directory,       // a directory a run works in or writes into is not there
  not_owner,               // a directory to make files in belongs to another user
  directory_not_writable,  // the run's user owns that directory but may not write it
  link,                    // the file itself is a symbolic link: nothing goes through it
  not_program_dir,         // the directory holds neither BBSTSC.CFG nor POSTCALL.BAT
  not_regular,             // a pipe, a device or a socket where a regular file must be
  read_only_file,          // the owner's write bit is clear: the file is kept as it is
  owner_kept,              // the file's owner cannot be given to its new file: it is kept
  too_large,               // far larger than such a file can be
  no_linux_path,           // a DOS path whose drive has no --drive, or no full path
  not_as_written,          // POSTCALL.BAT is not the file tsc-cfg writes
  node_twice,              // two --log files of one node
  generator_stop,          // the generator's run-time stop, naming its file
  cannot_become_owner,     // a run started by root could not become the owner
  others_can_change,       // a run started by root refuses: root's directory open to
                           // others, or the directories of two users (shared/root_run.h)
  not_ones_own,            // a run started by root reads no file of a second name or
                           // of another user
  lock_held,               // the lock is held by what is no run, or not let go in time
  board_batch_refused,     // --write-board-batch would lose a file or cannot work
  // Found by --check --unit in the installed units.
  units_unreadable,          // systemctl cannot be run, or systemd tells nothing
  unit_not_installed,        // systemd has no such unit
  unit_of_other_directory,   // the unit is of another program directory
  unit_without_drop_in,      // the service has no drop-in of the board's
  unit_user_not_owner,       // the service runs as a user other than the directory's owner
  unit_dir_of_root,          // the program directory is root's, the service another user's
  sandbox_path_missing,      // a ReadWritePaths= directory is not there: no start
  sandbox_path_not_allowed,  // a directory a run writes is not in ReadWritePaths=
  unit_options_differ,       // TSC_POST_OPTIONS is not what the check was given
  unit_stopped,              // the path unit or the timer does not run
  unit_failed,               // the path unit has stopped after failed starts
};

// A file failure of tsc-post's (shared/file_failure.h), with the step it
// stopped and the kind of the fault.
class StepFailure : public FileFailure {
 public:
  // `error`: the errno of the failed call, when one failed; else 0. `fix`:
  // what the sysop can do about it, where the failure knows it best (the
  // run's line gives it, and --check's in place of the fix of its kind).
  StepFailure(Failure kind, std::string step, std::string path, std::string reason, int error = 0,
              std::string fix = {})
      : FileFailure(std::move(path), std::move(reason), error),
        kind_(kind),
        step_(std::move(step)),
        fix_(std::move(fix)) {}

  Failure kind() const { return kind_; }
  const std::string& step() const { return step_; }
  const std::string& fix() const { return fix_; }

 private:
  Failure kind_;
  std::string step_;
  std::string fix_;
};

// Whether the run is a service that systemd started.
bool under_systemd();

// The kind of a failed call's errno.
Failure failure_of_errno(int err);

// The system's text for the errno of a call on `path` that failed, with what
// the sysop should look at where the errno alone would mislead: a link that
// was not followed, a file system the service's sandbox keeps read-only.
std::string errno_reason(const std::string& path, int err);

// The failure with errno_reason, of the errno's kind.
[[noreturn]] void fail_with_errno(const std::string& step, const std::string& path, int err);

// The same for a directory that must be there: one that is not is
// Failure::missing_directory.
[[noreturn]] void fail_on_directory(const std::string& step, const std::string& dir, int err);

// "tsc-post: <step>: <path>: <reason>" and a line end, one line whatever the
// path and the reason hold: bytes outside printable ASCII as \xNN. Where the
// failure carries its fix, or for a directory that takes no new file, "; fix: "
// and the fix (post/fixes.h) before the line end.
std::string failure_line(const StepFailure& failure);

}  // namespace tsc::post
