/*
 * Builds the advice that goes with a failure: a few words and a shell command fitted to how the
 * sysop reached the prompt. A FixContext records the user and the kind of shell, as_user and
 * as_root add the matching prefix, and directory_fix combines them for two kinds of failure.
 */
#include "post/fixes.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tsc::post {
namespace {

// getpwuid may reuse its buffer on the next call, so the name is copied into the returned string
// at once. A user with no entry is shown by number, here without the "#" that sudo expects.
std::string user_name(uid_t uid) {
  const passwd* user = getpwuid(uid);
  return user != nullptr ? user->pw_name : std::to_string(uid);
}

bool plain_shell_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("/._-+,:@%=").find(c) != std::string_view::npos;
}

}  // namespace

FixContext fix_context_at_start() {
  FixContext context;
  context.user = user_name(geteuid());
  context.root_shell = geteuid() == 0;
  const char* sudo_user = std::getenv("SUDO_USER");
  // A root shell reached through sudo counts as root only, so its commands get no sudo prefix.
  context.through_sudo = !context.root_shell && sudo_user != nullptr && *sudo_user != '\0';
  return context;
}

FixContext fix_context_of_journal() {
  FixContext context;
  context.user = user_name(geteuid());
  context.through_sudo = true;
  return context;
}

std::string as_user(const FixContext& context, const std::string& command) {
  // Needs user to have been changed to the directory's owner; while it is still "root", the
  // command is given bare.
  if (context.root_shell && context.user != "root") {
    return "runuser -u " + context.user + " -- " + command;
  }
  if (context.through_sudo) return "sudo -u " + context.user + " " + command;
  return command;
}

std::string as_root(const FixContext& context, const std::string& command) {
  return context.root_shell ? command : "sudo " + command;
}

std::string shell_word(const std::string& path) {
  bool plain = !path.empty();
  for (char c : path) plain = plain && plain_shell_character(c);
  if (plain) return path;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds \' and opens them
  // again: it's becomes 'it'\''s'. An empty path becomes '', which still counts as one word.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string fix_with(const std::string& prose, const std::string& command) {
  return prose + ": " + command;
}

std::string directory_fix(const StepFailure& failure, const FixContext& context) {
  const std::string dir = shell_word(failure.path());
  // Changing the owner takes root, while the mode can be changed by the owner, hence as_root here
  // and as_user below.
  if (failure.kind() == Failure::not_owner) {
    return fix_with("give it to " + context.user + ", who runs tsc-post",
                    as_root(context, "chown " + context.user + " " + dir));
  }
  if (failure.kind() == Failure::directory_not_writable) {
    return fix_with("give its owner the right to make files in it",
                    as_user(context, "chmod u+rwx " + dir));
  }
  return "";
}

}  // namespace tsc::post
