// Paths in a tree another user can change, opened without following links:
// the kernel's openat2 and the O_NOFOLLOW walk on the same hostile trees (real
// links, a directory swapped for one), each case both ways, and the anchor
// rule that decides where links count.

#include "shared/guarded_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace tsc {
namespace {

// A board's tree: BBS/DISP/HELLO9.BBS, and beside it, outside the board,
// ELSEWHERE/SECRET, which a link may try to reach.
struct BoardTree {
  BoardTree() {
    std::filesystem::create_directories(dir.file("BBS/DISP"));
    std::filesystem::create_directories(dir.file("ELSEWHERE"));
    dir.write("BBS/DISP/HELLO9.BBS", "screen");
    dir.write("ELSEWHERE/SECRET", "secret");
  }
  void link(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), dir.file(at).c_str()), 0) << at;
  }
  // Opens `below` beneath BBS's parent; the errno, 0 when it opened.
  int open_both_ways(const std::string& below, int flags, Resolver resolver) {
    const int root = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int fd = open_beneath(root, below, flags, 0644, resolver);
    const int err = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    ::close(root);
    return err;
  }
  test::TempDir dir;
};

// Paths go back to the system's own rule when the test ends.
struct Guarded {
  explicit Guarded(std::vector<std::string> anchors, const std::string& work_dir = "") {
    guard_paths(std::move(anchors), work_dir);
  }
  ~Guarded() { stop_guarding_paths(); }
};

struct BeneathCase {
  const char* what;
  std::function<void(BoardTree&)> plant;
  const char* below;
  int flags;
  int err;  // 0: opens
};

TEST(OpenBeneath, EachWayRefusesEveryLinkOnThePathAndAgreesWithTheOther) {
  const BeneathCase cases[] = {
      {"a plain path", [](BoardTree&) {}, "BBS/DISP/HELLO9.BBS", O_RDONLY, 0},
      {"a directory", [](BoardTree&) {}, "BBS/DISP", O_PATH | O_DIRECTORY, 0},
      {"the file a link",
       [](BoardTree& t) {
         std::filesystem::remove(t.dir.file("BBS/DISP/HELLO9.BBS"));
         t.link("../../ELSEWHERE/SECRET", "BBS/DISP/HELLO9.BBS");
       },
       "BBS/DISP/HELLO9.BBS", O_RDONLY, ELOOP},
      {"a directory swapped for a link",
       [](BoardTree& t) {
         std::filesystem::rename(t.dir.file("BBS/DISP"), t.dir.file("BBS/DISP.OLD"));
         t.link(t.dir.file("ELSEWHERE"), "BBS/DISP");
       },
       "BBS/DISP/SECRET", O_RDONLY, ELOOP},
      {"a directory asked for that is a link", [](BoardTree& t) { t.link("DISP", "BBS/SCREENS"); },
       "BBS/SCREENS", O_PATH | O_DIRECTORY, ELOOP},
      {"a new file through a dangling link",
       [](BoardTree& t) { t.link("../ELSEWHERE/NEW", "BBS/NEW"); }, "BBS/NEW", O_WRONLY | O_CREAT,
       ELOOP},
      {"a new file", [](BoardTree&) {}, "BBS/DISP/NEW.BBS", O_WRONLY | O_CREAT | O_EXCL, 0},
      {"a climb out with ..", [](BoardTree&) {}, "BBS/../ELSEWHERE/SECRET", O_RDONLY, EXDEV},
      {"a missing directory", [](BoardTree&) {}, "BBS/NONE/HELLO9.BBS", O_RDONLY, ENOENT},
  };
  for (const BeneathCase& c : cases) {
    for (Resolver resolver : {Resolver::kernel, Resolver::walk}) {
      const char* way = resolver == Resolver::kernel ? "openat2" : "walk";
      if (resolver == Resolver::kernel && usable_resolver() != Resolver::kernel) {
        ADD_FAILURE() << "this kernel has no openat2; the kernel way is untested";
        continue;
      }
      BoardTree tree;
      c.plant(tree);
      EXPECT_EQ(tree.open_both_ways(c.below, c.flags, resolver), c.err) << c.what << ", " << way;
      EXPECT_EQ(test::read_file(tree.dir.file("ELSEWHERE/SECRET")), "secret") << c.what;
      EXPECT_FALSE(std::filesystem::exists(tree.dir.file("ELSEWHERE/NEW"))) << c.what;
    }
  }
}

TEST(TakenByName, DotsAreTakenAsDosTakesThem) {
  const struct {
    const char* path;
    const char* named;
  } cases[] = {
      {"/srv/c/BBS/TSC/../DISP/HELLO9.BBS", "/srv/c/BBS/DISP/HELLO9.BBS"},
      {"/srv//c/./BBS/", "/srv/c/BBS"},
      {"/../srv", "/srv"},
      {"a/../../b", "../b"},
      {"./", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(taken_by_name(c.path), c.named) << c.path;
}

// The anchors are what the sysop named; a link in their own path is the
// system's business, a link below them is the board user's.
TEST(OpenGuarded, BelowAnAnchorNoLinkCountsAndElsewhereOnlyTheFileItself) {
  BoardTree tree;
  const test::TempDir& dir = tree.dir;
  std::filesystem::create_directories(dir.file("SYSOP/WEB"));
  tree.link("SYSOP", "SYSOP-LINK");
  tree.link(dir.file("BBS"), "DRIVE");
  tree.link("../ELSEWHERE", "BBS/OUT");
  tree.link("../../ELSEWHERE/SECRET", "SYSOP/WEB/SECRET.LNK");
  Guarded guarded({dir.file("DRIVE")});
  const struct {
    std::string path;
    int err;
  } cases[] = {
      {dir.file("DRIVE/DISP/HELLO9.BBS"), 0},          // through the anchor's own link
      {dir.file("DRIVE/OUT/SECRET"), ELOOP},           // a link below it
      {dir.file("DRIVE/DISP/../OUT/SECRET"), ELOOP},   // the same, with "..", taken by name
      {dir.file("SYSOP-LINK/WEB"), 0},                 // below no anchor: the directory as found
      {dir.file("SYSOP-LINK/WEB/SECRET.LNK"), ELOOP},  // but never the file through a link
  };
  for (const auto& c : cases) {
    int err = -1;
    FileDescriptor fd = open_guarded(c.path, O_RDONLY, 0, err);
    EXPECT_EQ(err, c.err) << c.path;
    EXPECT_EQ(fd.is_open(), c.err == 0) << c.path;
  }
  int err = -1;
  const PlaceInDirectory place = open_parent_guarded(dir.file("DRIVE/OUT/NEW"), err);
  EXPECT_EQ(err, ELOOP);
  EXPECT_FALSE(place.dir.is_open());
}

// The program directory is opened once, when paths are guarded: swapped for
// another directory afterwards, or a link put in its place, it is still the
// one every open goes to. Named by a link from the start, it is refused.
TEST(OpenGuarded, TheWorkDirectoryIsTheOneOpenedFirstWhateverComesInItsPlace) {
  BoardTree tree;
  const test::TempDir& dir = tree.dir;
  std::filesystem::create_directories(dir.file("BBS/TSC"));
  std::filesystem::create_directories(dir.file("BBS/EVIL"));
  dir.write("BBS/TSC/POSTCALL.BAT", "the board's own");
  dir.write("BBS/EVIL/POSTCALL.BAT", "planted");
  const std::string tsc = dir.file("BBS/TSC");
  const struct {
    const char* what;
    std::function<void()> swap;
  } cases[] = {{"renamed away and replaced",
                [&] {
                  std::filesystem::rename(tsc, dir.file("BBS/TSC.OLD"));
                  std::filesystem::rename(dir.file("BBS/EVIL"), tsc);
                }},
               {"replaced by a link", [&] {
                  std::filesystem::rename(tsc, dir.file("BBS/TSC.OLD"));
                  tree.link("EVIL", "BBS/TSC");
                }}};
  for (const auto& c : cases) {
    Guarded guarded({dir.path()}, tsc);
    c.swap();
    int err = -1;
    FileDescriptor fd = open_guarded(tsc + "/POSTCALL.BAT", O_RDONLY, 0, err);
    ASSERT_EQ(err, 0) << c.what;
    std::string bytes;
    ASSERT_EQ(fd.read_to_end(bytes, 100), 0);
    EXPECT_EQ(bytes, "the board's own") << c.what;
    // Put back for the next case.
    std::filesystem::remove_all(tsc);
    std::filesystem::create_directories(dir.file("BBS/EVIL"));
    dir.write("BBS/EVIL/POSTCALL.BAT", "planted");
    std::filesystem::rename(dir.file("BBS/TSC.OLD"), tsc);
  }
  std::filesystem::rename(tsc, dir.file("BBS/TSC.OLD"));
  tree.link("EVIL", "BBS/TSC");
  Guarded by_link({}, tsc);
  int err = -1;
  const FileDescriptor fd = open_guarded(tsc + "/POSTCALL.BAT", O_RDONLY, 0, err);
  EXPECT_EQ(err, ELOOP);
  EXPECT_FALSE(fd.is_open());
}

}  // namespace
}  // namespace tsc
