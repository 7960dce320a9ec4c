#pragma once
// Local accounts made for one test and removed after it, for the runs that a
// test starts as root in another user's tree: the board's user, and another
// local user who is not the board's. Each name is unique to the run (the
// test's process id and a count), so suites that run at the same time on one
// machine never meet; userdel removes the account and its group at the end.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tsc::test {

class ScratchUser {
 public:
  // Made with useradd, with a group of its own and no home directory; `role`
  // is a letter or two of the name ("b" for the board's user).
  explicit ScratchUser(const std::string& role);
  ~ScratchUser();
  ScratchUser(const ScratchUser&) = delete;
  ScratchUser& operator=(const ScratchUser&) = delete;

  // False when the account could not be made (why() says); a test then
  // skips, saying so.
  bool made() const { return made_; }
  const std::string& why() const { return why_; }
  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

  // The command that runs `command` as this user, with this user's groups
  // (setpriv, as a login gives them).
  std::vector<std::string> as_user(const std::vector<std::string>& command) const;

 private:
  std::string name_;
  std::string why_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool made_ = false;
};

// Gives `path` and everything below it to the user (lchown: links themselves).
void give_tree_to(const std::string& path, uid_t uid, gid_t gid);

}  // namespace tsc::test
