#pragma once
// What every root test plants and looks at: root's own files outside the
// board, which no run may write or read into a file others can read, and a
// process of the board's user that swaps two names of its directory again and
// again while root's runs go on.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "root/scratch_user.h"
#include "support/temp_dir.h"

namespace tsc::test {

inline struct stat status_of(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

inline void write_as_root(const std::string& path, const std::string& bytes, mode_t mode) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Outside every board: root's directory, open to look at as most of a system
// is, with a file that a run must not write and a secret it must not show.
struct RootsOwn {
  RootsOwn() {
    chmod(dir.path().c_str(), 0755);
    write_as_root(dir.file("HELLO9.BBS"), kFile, 0644);
    write_as_root(dir.file("SECRET"), kSecret, 0600);
  }
  // Nothing of root's was written, nor read into `tree`. (What was written
  // into root's file is shown in part: it may be a whole manual.)
  void expect_untouched(const std::string& tree) const {
    EXPECT_EQ(read_file(dir.file("HELLO9.BBS")).substr(0, 200), kFile);
    EXPECT_EQ(read_file(dir.file("SECRET")).substr(0, 200), kSecret);
    EXPECT_EQ(status_of(dir.file("HELLO9.BBS")).st_uid, 0u);
    // A second name of root's file, planted, is root's file still.
    const ino_t secret = status_of(dir.file("SECRET")).st_ino;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree)) {
      if (!e.is_symlink() && e.is_regular_file() && status_of(e.path()).st_ino != secret) {
        const std::string bytes = read_file(e.path());
        EXPECT_EQ(bytes.find("root's own file"), std::string::npos) << e.path();
        EXPECT_EQ(bytes.find("root's secret"), std::string::npos) << e.path();
      }
    }
  }
  static constexpr const char* kFile = "root's own file\r\n";
  static constexpr const char* kSecret = "root's secret\r\n";
  TempDir dir;
};

// A process of the board's user that swaps two directories (or a directory
// and a link) as fast as it can (renameat2 RENAME_EXCHANGE), from its making
// to its end; it also ends with the test's process, should that end first.
struct Swapper {
  Swapper(const std::string& one, const std::string& two, const ScratchUser& user) {
    pid = fork();
    if (pid != 0) return;
    const pid_t test = getppid();
    if (setgroups(0, nullptr) != 0 || setresgid(user.gid(), user.gid(), user.gid()) != 0 ||
        setresuid(user.uid(), user.uid(), user.uid()) != 0) {
      _exit(1);
    }
    // Set once the user is changed, which clears it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != test) _exit(1);
    for (;;) syscall(SYS_renameat2, AT_FDCWD, one.c_str(), AT_FDCWD, two.c_str(), RENAME_EXCHANGE);
  }
  ~Swapper() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;
  pid_t pid = -1;
};

}  // namespace tsc::test
