/*
 * Makes a local account when a ScratchUser is constructed and removes it when the object is
 * destroyed. A constructor that fails leaves its reason in why_ and made_ false, and the
 * destructor then runs nothing. as_user only builds a command line, and give_tree_to works on bare
 * ids, without an account object.
 */
#include "root/scratch_user.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "support/process.h"

namespace tsc::test {
namespace {

std::string tool(const std::string& name) {
  const std::string found = find_on_path(name);
  return found.empty() ? "/usr/sbin/" + name : found;
}

// useradd and userdel take a lock on the account files; another suite's
// useradd may hold it a moment.
RunResult run_with_retries(const std::string& program, const std::vector<std::string>& args) {
  RunResult run;
  for (int attempt = 0; attempt < 20; ++attempt) {
    run = run_program(program, args);
    // Only a failure whose standard error mentions "lock" is tried again, for about two seconds in
    // all; any other result returns at once.
    if (run.exit_code == 0 || run.err.find("lock") == std::string::npos) return run;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return run;
}

}  // namespace

ScratchUser::ScratchUser(const std::string& role) {
  static std::atomic<int> count{0};
  // Role "b" in process 4321 gives "tscb4321x0", then "x1"; the "x" keeps process 1 with count 23
  // apart from process 12 with count 3.
  name_ = "tsc" + role + std::to_string(getpid()) + "x" + std::to_string(count++);
  if (geteuid() != 0) {
    why_ = "makes local users with useradd; needs root";
    return;
  }
  const RunResult add = run_with_retries(
      tool("useradd"), {"--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin", name_});
  if (add.exit_code != 0) {
    why_ = "useradd " + name_ + " failed: " + add.err;
    return;
  }
  const passwd* pw = getpwnam(name_.c_str());
  if (pw == nullptr) {
    why_ = "useradd made " + name_ + ", but the system does not find it";
    return;
  }
  // Until here both ids are 0, which is root's, so callers check made() before using them.
  uid_ = pw->pw_uid;
  gid_ = pw->pw_gid;
  made_ = true;
}

ScratchUser::~ScratchUser() {
  if (!made_) return;
  // An account left behind would stay on the machine: the test says so.
  const RunResult del = run_with_retries(tool("userdel"), {name_});
  if (del.exit_code != 0) ADD_FAILURE() << "userdel " << name_ << " failed: " << del.err;
}

std::vector<std::string> ScratchUser::as_user(const std::vector<std::string>& command) const {
  std::vector<std::string> all = {"/usr/bin/setpriv", "--reuid=" + name_, "--regid=" + name_,
                                  "--init-groups", "--"};
  all.insert(all.end(), command.begin(), command.end());
  return all;
}

void give_tree_to(const std::string& path, uid_t uid, gid_t gid) {
  lchown(path.c_str(), uid, gid);
  // symlink_status does not follow a link, so a link to a directory changes owner itself and its
  // target's tree is not walked.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
  for (const auto& e : std::filesystem::recursive_directory_iterator(path)) {
    lchown(e.path().c_str(), uid, gid);
  }
}

}  // namespace tsc::test
