#include "shared/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace tsc {
namespace {

constexpr int kAttempts = 100;

std::string random_suffix() {
  static std::random_device device;
  static const char digits[] = "0123456789abcdef";
  std::string suffix;
  unsigned value = device();
  for (int i = 0; i < 8; ++i) {
    suffix.push_back(digits[value & 15]);
    value >>= 4;
  }
  return suffix;
}

}  // namespace

TemporaryName::~TemporaryName() {
  if (!path_.empty()) ::unlinkat(dirfd_, path_.c_str(), 0);
}

TemporaryName::TemporaryName(TemporaryName&& other) noexcept
    : dirfd_(other.dirfd_), path_(std::exchange(other.path_, {})) {}

TemporaryName& TemporaryName::operator=(TemporaryName&& other) noexcept {
  if (this != &other) {
    if (!path_.empty()) ::unlinkat(dirfd_, path_.c_str(), 0);
    dirfd_ = other.dirfd_;
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

int TemporaryName::rename_over(const std::string& target) {
  if (::renameat(dirfd_, path_.c_str(), dirfd_, target.c_str()) != 0) return errno;
  path_.clear();
  return 0;
}

FileDescriptor create_beside(int dirfd, const std::string& target, TemporaryName& name,
                             int& error) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = target.substr(dir.size());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string path = dir + "." + base + "." + random_suffix();
    FileDescriptor fd(
        ::openat(dirfd, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.is_open()) {
      name = TemporaryName(dirfd, std::move(path));
      error = 0;
      return fd;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  name = TemporaryName();
  return FileDescriptor();
}

}  // namespace tsc
