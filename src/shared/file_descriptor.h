#pragma once
// One open file descriptor, owned: closed when the owner goes, moved and never
// copied. Calls report a failure as the errno of the failed system call, so each
// caller words it its own way (a DOS failure text, the system's message, a
// printer that is not ready).
//
// And the three standard descriptors, which every program makes sure of
// first: started with one of them closed (`prog >&-`), a program would get
// its first files on it, and then write its screen into them.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tsc {

// Every call on a file or a directory is made through this one rule: a call
// that a signal interrupted (EINTR) is made again, as if no signal had come.
// Local disks hardly ever interrupt a call; network file systems do, and so
// does any call while a handler without SA_RESTART is installed. The one call
// made only once is close (see FileDescriptor::close): on Linux an interrupted
// close has closed the descriptor, and a second one could close another's.
//   const int fd = uninterrupted([&] { return ::openat(dir, name, flags); });
template <typename Call>
auto uninterrupted(Call call) {
  for (;;) {
    const auto result = call();
    bool failed = false;
    if constexpr (std::is_pointer_v<decltype(result)>) {
      failed = result == nullptr;
    } else {
      failed = result == -1;
    }
    if (!failed || errno != EINTR) return result;
  }
}

struct ReadResult {
  std::size_t count = 0;  // bytes read; 0 at the end of the file
  int error = 0;          // errno of a failed read, else 0
};

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes over an open descriptor.
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  // Closes the descriptor; a failure then is not reported.
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;

  // open(2) of `path`, close-on-exec. On failure the owner holds nothing and
  // `error` (when given) the errno; on success `error` is 0.
  static FileDescriptor open(const std::string& path, int flags, mode_t mode = 0666,
                             int* error = nullptr);

  bool is_open() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Gives up ownership: the caller closes what is returned.
  int release() noexcept;
  // Closes the descriptor now; 0, or the errno of a failed close. An
  // interrupted close has still closed it and counts as done.
  int close();

  // One read of up to `size` bytes, an interrupted read tried again.
  ReadResult read(char* buf, std::size_t size) const;
  // The rest of the file appended to `bytes`, stopping once more than `limit`
  // bytes have been read (so that /dev/zero named by mistake ends); 0 or the
  // errno of a failed read.
  int read_to_end(std::string& bytes, std::size_t limit) const;
  // Every byte, whatever the kernel takes at a time; 0 or the errno.
  int write_all(std::string_view bytes) const;

 private:
  int fd_ = -1;
};

// Calls `each` with the name of every entry of the directory open on `dirfd`
// (for reading, at its start), "." and ".." left out: 0, or the errno of a
// read that failed (a damaged directory gives EIO), which no caller may take
// for the end of the listing.
int for_each_entry(int dirfd, const std::function<void(std::string_view name)>& each);

// Clears O_NONBLOCK, with which a file that might be a pipe was opened: 0 or
// the errno.
int stop_non_blocking(int fd);

// Writes a run of bytes whole, whatever the kernel takes at a time: 0 when
// every byte was written, else the errno of the failed write (EIO for a write
// that took nothing).
int write_all(int fd, std::string_view bytes);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed: for
// reading on 0, for writing on 1 and 2. Called before anything is opened.
void open_closed_standard_streams();

// Under a limit on the size of files (ulimit -f, LimitFSIZE=), a write past it
// would end the program with SIGXFSZ, leaving no word and perhaps a temporary
// file; with the signal ignored the write fails with EFBIG instead, reported
// as any failed write is. Called first, with open_closed_standard_streams.
void take_file_size_limit_as_write_error();

}  // namespace tsc
