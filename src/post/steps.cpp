#include "post/steps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "post/fixes.h"
#include "shared/message_line.h"
#include "shared/path_text.h"

namespace tsc::post {
namespace {}  // namespace

std::string step::write_output(const show::OutputFormat& format) {
  return "write the " + std::string(format.name);
}

// systemd gives every service it starts an invocation id.
bool under_systemd() {
  // systemd gives every service it starts an invocation id.
  const char* id = std::getenv("INVOCATION_ID");
  // A variable that is set but empty counts as not set.
  return id != nullptr && *id != '\0';
}

Failure failure_of_errno(int err) {
  switch (err) {
    case ENOENT:
      return Failure::missing;
    case EACCES:
    case EPERM:
      return Failure::no_access;
    case ELOOP:
      return Failure::through_link;
    case EROFS:
      return Failure::read_only_file_system;
    case EISDIR:
      return Failure::is_directory;
    case ENOMEM:
      return Failure::out_of_memory;
    default:
      return Failure::system_error;
  }
}

std::string errno_reason(const std::string& path, int err) {
  std::string reason = std::strerror(err);
  // This text replaces the system's, which speaks of too many levels of links though a single one
  // is enough here.
  if (err == ELOOP) {
    return "is reached through a symbolic link; tsc-post follows none in the board's tree";
  }
  // Under ProtectSystem= the whole file system is read-only to the service
  // but for the directories its unit names.
  if (err == EROFS && under_systemd()) {
    reason += " (the service may write only the directories of ReadWritePaths=: add " +
              directory_of(path) + " to ReadWritePaths= in the unit's drop-in)";
  }
  return reason;
}

void fail_with_errno(const std::string& step, const std::string& path, int err) {
  throw StepFailure(failure_of_errno(err), step, path, errno_reason(path, err), err);
}

void fail_on_directory(const std::string& step, const std::string& dir, int err) {
  if (err != ENOENT) fail_with_errno(step, dir, err);
  throw StepFailure(Failure::missing_directory, step, dir, errno_reason(dir, err), err);
}

std::string failure_line(const StepFailure& failure) {
  // A failure that knows its fix gives it; a directory that takes no new
  // file is the other fault whose fix the run can tell by itself.
  const std::string fix =
      !failure.fix().empty() ? failure.fix() : directory_fix(failure, fix_context_of_journal());
  return "tsc-post: " + failure.step() + ": " + printable(failure.path()) + ": " +
         printable(failure.reason()) + (fix.empty() ? "" : "; fix: " + printable(fix)) + "\n";
}

}  // namespace tsc::post
