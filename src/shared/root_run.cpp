#include "shared/root_run.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "shared/file_descriptor.h"
#include "shared/guarded_path.h"
#include "shared/message_line.h"

namespace tsc {
namespace {

bool g_started_by_root = false;

// The account files as they stand: bbstsc2 is linked statically, where the
// system's account lookup (NSS) cannot be loaded, and every program takes
// its users the same way. A user they do not list is known by number alone.
std::vector<std::vector<std::string>> account_lines(const char* path) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
    if (!line.empty() && line.back() == ':') fields.emplace_back();
    lines.push_back(std::move(fields));
  }
  return lines;
}

// A user or group number of an account line; false for a field that holds
// none, which then counts for nothing.
bool id_in(const std::string& field, gid_t& id) {
  unsigned long value = 0;
  const char* end = field.data() + field.size();
  const auto r = std::from_chars(field.data(), end, value);
  if (field.empty() || r.ec != std::errc() || r.ptr != end) return false;
  id = static_cast<gid_t>(value);
  return true;
}

struct Account {
  bool found = false;
  std::string name;
  gid_t gid = 0;
};

Account account_of(uid_t uid) {
  Account account;
  for (const auto& f : account_lines("/etc/passwd")) {
    if (f.size() >= 4 && f[2] == std::to_string(uid) && id_in(f[3], account.gid)) {
      account.found = true;
      account.name = f[0];
      return account;
    }
  }
  account.name = "uid " + std::to_string(uid);
  return account;
}

std::string user_name(uid_t uid) {
  return account_of(uid).name;
}

std::string group_name(gid_t gid) {
  for (const auto& f : account_lines("/etc/group")) {
    if (f.size() >= 3 && f[2] == std::to_string(gid)) return f[0];
  }
  return "gid " + std::to_string(gid);
}

// The groups a login gives the user: its own, and those that list it.
std::vector<gid_t> groups_of(const Account& account) {
  std::vector<gid_t> groups = {account.gid};
  for (const auto& f : account_lines("/etc/group")) {
    if (f.size() < 4) continue;
    std::istringstream members(f[3]);
    for (std::string member; std::getline(members, member, ',');) {
      gid_t gid = 0;
      if (member == account.name && id_in(f[2], gid)) groups.push_back(gid);
    }
  }
  return groups;
}

// The groups and the group a login gives the user the run is made as; a user
// the system does not list takes the group of its directory.
struct Credentials {
  std::vector<gid_t> groups;
  gid_t gid = 0;
};

int credentials_of(const RunUser& user, Credentials& c) {
  const Account account = account_of(user.uid);
  c.gid = account.gid;
  if (account.found) {
    c.groups = groups_of(account);
    return 0;
  }
  struct stat st;
  if (uninterrupted([&] { return stat(user.dir.c_str(), &st); }) != 0) return errno;
  c.gid = st.st_gid;
  return 0;
}

// The user's groups, group and user as the effective ones while it lives, so
// that every open and every file made is that user's; root's again at its end.
// The real and saved user stay root's: the user cannot signal or trace the
// program meanwhile.
class EffectiveUser {
 public:
  explicit EffectiveUser(const RunUser& user) {
    own_groups_.resize(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int n = getgroups(static_cast<int>(own_groups_.size()), own_groups_.data());
    own_groups_.resize(static_cast<std::size_t>(std::max(n, 0)));
    Credentials c;
    if ((error_ = credentials_of(user, c)) != 0) return;
    if (n < 0 || setgroups(c.groups.size(), c.groups.data()) != 0 ||
        setresgid(-1, c.gid, -1) != 0 || setresuid(-1, user.uid, -1) != 0) {
      error_ = errno;
    }
  }
  ~EffectiveUser() {
    // Root first, which may then set the groups back.
    setresuid(-1, 0, -1);
    setresgid(-1, own_gid_, -1);
    setgroups(own_groups_.size(), own_groups_.data());
  }
  EffectiveUser(const EffectiveUser&) = delete;
  EffectiveUser& operator=(const EffectiveUser&) = delete;
  int error() const { return error_; }

 private:
  gid_t own_gid_ = getegid();
  std::vector<gid_t> own_groups_;
  int error_ = 0;
};

std::string refusal_line(const char* program, const RunUser& user) {
  return std::string(program) + ": " + printable(user.dir) + ": " + printable(user.reason) +
         "; fix: " + printable(user.fix) + "\n";
}

std::string cannot_become_line(const char* program, const RunUser& user, int err) {
  return std::string(program) + ": " + printable(user.dir) + ": cannot run as its owner, " +
         printable(user.name) + ": " + std::strerror(err) + "\n";
}

RunUser refusal(const std::string& dir, std::string reason, std::string fix) {
  RunUser user;
  user.refused = true;
  user.dir = dir;
  user.reason = std::move(reason);
  user.fix = std::move(fix);
  return user;
}

// Root's directory that others may write: who they are, and the bits to take.
RunUser shared_with_others(const DirectoryOnTheWay& d) {
  const bool everyone = (d.st.st_mode & S_IWOTH) != 0;
  const bool group = (d.st.st_mode & S_IWGRP) != 0;
  const std::string who = everyone && group
                              ? "its group " + group_name(d.st.st_gid) + " and everyone"
                          : everyone ? "everyone"
                                     : "its group " + group_name(d.st.st_gid);
  const std::string bits = everyone && group ? "go-w" : everyone ? "o-w" : "g-w";
  return refusal(d.path,
                 "is root's, but " + who +
                     " may write it too: a run started by root acts only where nobody else can "
                     "change what it opens",
                 "give it to the one user whose files these are (chown USER " + d.path +
                     "), so that the run is made as that user, or take the others' write bit "
                     "(chmod " +
                     bits + " " + d.path + ")");
}

}  // namespace

bool only_root_can_change(const struct stat& st, bool holds_files) {
  if (st.st_uid != 0) return false;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return !holds_files && (st.st_mode & S_ISVTX) != 0;
}

RunUser run_user_for(const std::vector<std::string>& directories,
                     const std::vector<std::string>& files) {
  if (geteuid() == 0) g_started_by_root = true;
  std::vector<DirectoryOnTheWay> seen;
  for (const std::string& dir : directories) {
    for (DirectoryOnTheWay& d : directories_on_the_way(dir, true)) seen.push_back(std::move(d));
  }
  for (const std::string& file : files) {
    if (file.empty()) continue;  // an option not given
    for (DirectoryOnTheWay& d : directories_on_the_way(file, false)) seen.push_back(std::move(d));
  }
  const DirectoryOnTheWay* owned = nullptr;
  const DirectoryOnTheWay* shared = nullptr;
  for (const DirectoryOnTheWay& d : seen) {
    if (d.st.st_uid != 0) {
      if (owned == nullptr) owned = &d;
      if (d.st.st_uid != owned->st.st_uid) {
        const std::string one = user_name(owned->st.st_uid);
        return refusal(d.path,
                       "is " + user_name(d.st.st_uid) + "'s, but " + owned->path + " is " + one +
                           "'s: a run started by root is made as one user, the one who owns "
                           "the directories it works in",
                       "run it as the user it is for (runuser -u " + one +
                           " -- ...), or give the directories to that one user (chown)");
      }
    } else if (shared == nullptr && !only_root_can_change(d.st, d.holds_file)) {
      shared = &d;
    }
  }
  RunUser user;
  if (owned != nullptr) {
    // Made as that user, the run has no more rights than it: a directory
    // others may write is theirs to share.
    user.uid = owned->st.st_uid;
    user.dir = owned->path;
    user.name = user_name(user.uid);
    return user;
  }
  if (shared != nullptr) return shared_with_others(*shared);
  return user;
}

int become(const RunUser& user) {
  if (user.uid == 0) return 0;
  Credentials c;
  if (int err = credentials_of(user, c)) return err;
  if (setgroups(c.groups.size(), c.groups.data()) != 0 || setresgid(c.gid, c.gid, c.gid) != 0 ||
      setresuid(user.uid, user.uid, user.uid) != 0) {
    return errno;
  }
  return 0;
}

bool as_owner_of(const char* program, const std::string& path, const std::function<void()>& work,
                 std::string& refusal) {
  refusal.clear();
  if (geteuid() != 0) {
    work();
    return true;
  }
  const RunUser user = run_user_for({}, {path});
  if (user.refused) {
    refusal = refusal_line(program, user);
    return false;
  }
  if (user.uid == 0) {
    work();
    return true;
  }
  const EffectiveUser as_user(user);
  if (as_user.error() != 0) {
    refusal = cannot_become_line(program, user, as_user.error());
    return false;
  }
  work();
  return true;
}

bool started_by_root() {
  return g_started_by_root;
}

std::string refused_source(const struct stat& st) {
  if (!g_started_by_root) return "";
  if (st.st_nlink > 1) {
    return "has a second name (a hard link), so it may be another user's file under a name of "
           "the board's: a run started by root reads only files of one name";
  }
  if (st.st_uid != 0 && st.st_uid != geteuid()) {
    return "is " + user_name(st.st_uid) +
           "'s: a run started by root reads only the files of root and of the user it is made as";
  }
  return "";
}

bool act_as_owner(const char* program, const std::vector<std::string>& files) {
  if (geteuid() != 0) return true;
  const RunUser user = run_user_for({}, files);
  if (user.refused) {
    std::fputs(refusal_line(program, user).c_str(), stderr);
    return false;
  }
  if (int err = become(user)) {
    std::fputs(cannot_become_line(program, user, err).c_str(), stderr);
    return false;
  }
  return true;
}

}  // namespace tsc
