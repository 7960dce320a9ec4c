/*
 * Tests an owning wrapper around a file descriptor: one owner at a time, closed when that owner
 * goes, with failures returned as errno values. Files in a temporary directory serve the normal
 * paths, and /dev/zero, /dev/null and /dev/full the endless and failing ones.
 */
#include "shared/file_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "support/temp_dir.h"

namespace tsc {
namespace {

bool is_open_descriptor(int fd) {
  // F_GETFD fails on a number that is not open and changes nothing on one that is.
  return fcntl(fd, F_GETFD) != -1;
}

TEST(FileDescriptorTest, FailedOpenHoldsNothingAndCarriesTheErrno) {
  test::TempDir dir;
  int err = 0;
  FileDescriptor fd = FileDescriptor::open(dir.path() + "/missing", O_RDONLY, 0, &err);
  EXPECT_FALSE(fd.is_open());
  EXPECT_EQ(err, ENOENT);
  fd = FileDescriptor::open(dir.path() + "/missing", O_WRONLY | O_CREAT, 0644, &err);
  EXPECT_TRUE(fd.is_open());
  // Success sets err back to 0; the ENOENT of the first open does not linger.
  EXPECT_EQ(err, 0);
}

TEST(FileDescriptorTest, WritesReadsAndClosesOnceWhenMoved) {
  test::TempDir dir;
  const std::string path = dir.path() + "/f";
  int raw = -1;
  {
    FileDescriptor out = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC);
    raw = out.get();
    EXPECT_EQ(out.write_all("hello"), 0);
    FileDescriptor moved = std::move(out);
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(moved.get(), raw);
    EXPECT_TRUE(is_open_descriptor(raw));
  }
  EXPECT_FALSE(is_open_descriptor(raw));

  FileDescriptor in = FileDescriptor::open(path, O_RDONLY);
  char buf[16];
  ReadResult got = in.read(buf, sizeof buf);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(std::string(buf, got.count), "hello");
  EXPECT_EQ(in.read(buf, sizeof buf).count, 0u);
  raw = in.get();
  EXPECT_EQ(in.close(), 0);
  EXPECT_FALSE(in.is_open());
  EXPECT_FALSE(is_open_descriptor(raw));
}

TEST(FileDescriptorTest, ReadToEndStopsPastTheLimit) {
  test::TempDir dir;
  dir.write("f", "hello");
  std::string bytes = "<";
  // The limit equals the file's length, so all five bytes arrive; they are appended after the "<"
  // already there.
  EXPECT_EQ(FileDescriptor::open(dir.file("f"), O_RDONLY).read_to_end(bytes, 5), 0);
  EXPECT_EQ(bytes, "<hello");
  // A file without an end stops once it is past the limit.
  bytes.clear();
  // Passing the limit is no error: 0 comes back, and only the more than 10 bytes show that the
  // input was too long.
  EXPECT_EQ(FileDescriptor::open("/dev/zero", O_RDONLY).read_to_end(bytes, 10), 0);
  EXPECT_GT(bytes.size(), 10u);
  bytes.clear();
  EXPECT_EQ(FileDescriptor::open("/dev/null", O_WRONLY).read_to_end(bytes, 10), EBADF);
}

TEST(FileDescriptorTest, FailedWriteAndReadCarryTheErrno) {
  FileDescriptor full = FileDescriptor::open("/dev/full", O_WRONLY);
  if (!full.is_open()) GTEST_SKIP() << "/dev/full is missing";
  EXPECT_EQ(full.write_all("x"), ENOSPC);
  FileDescriptor write_only = FileDescriptor::open("/dev/null", O_WRONLY);
  char c;
  EXPECT_EQ(write_only.read(&c, 1).error, EBADF);
}

}  // namespace
}  // namespace tsc
