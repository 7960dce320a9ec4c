// The least a run of the generator can cost, for the bench to hold it to:
//   tsc-bench-floor read LOG [BYTES [JSON_BYTES JSON_FILE]]
//     reads the log in the generator's own blocks of 256 KiB and does nothing
//     with them; given BYTES, it also writes that many bytes to CALLERS.BBS in
//     the current directory, in step with the reading, through the display
//     file's own code (the same buffer, the same writes, the same way of
//     putting the file in place), as the generator writes its rows; and
//     given JSON_BYTES, as many to JSON_FILE as the JSON file is written
//     (synced and renamed into place);
//   tsc-bench-floor lines LOG [BYTES OUTPUT]
//     the bench's first floor, kept as a figure of its own: finds every LF
//     with memchr, and writes OUTPUT opened with O_TRUNC.
// Prints how many bytes it read (lines for `lines`).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "shared/dos_file.h"
#include "shared/run_time_stop.h"
#include "shared/text_file.h"

namespace {

// The output's bytes written as the reading goes on: the share of them that
// belongs to the log read so far.
class InStep {
 public:
  InStep(long long log_size, long long to_write) : log_size_(log_size), to_write_(to_write) {}
  template <typename Write>
  void after_reading(long long read_so_far, Write write) {
    const long long due = log_size_ > 0 ? to_write_ * read_so_far / log_size_ : to_write_;
    while (written_ < due) {
      const long long piece = std::min<long long>(due - written_, kPiece);
      write(static_cast<std::size_t>(piece));
      written_ += piece;
    }
  }
  // A few rows' worth at a time, as the rows come.
  static constexpr long long kPiece = 4096;

 private:
  long long log_size_;
  long long to_write_;
  long long written_ = 0;
};

int pure_read(const char* log, long long to_write, long long json_to_write, const char* json_file) {
  const int in = open(log, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0) return std::perror(log), 1;
  std::optional<tsc::OutputFile> out, json;
  if (to_write >= 0) out.emplace("CALLERS.BBS");
  if (json_file != nullptr) json.emplace(json_file, tsc::Writing::synced);
  const std::vector<char> filler(InStep::kPiece, 'x');
  std::vector<char> block(tsc::kLargeReadBuffer);
  InStep step(st.st_size, to_write), json_step(st.st_size, json_to_write);
  long long read_so_far = 0;
  for (ssize_t n; (n = read(in, block.data(), block.size())) > 0;) {
    read_so_far += n;
    if (out) {
      step.after_reading(read_so_far, [&](std::size_t piece) {
        out->write(std::string_view(filler.data(), piece));
      });
    }
    if (json) {
      json_step.after_reading(read_so_far, [&](std::size_t piece) {
        json->write(std::string_view(filler.data(), piece));
      });
    }
  }
  if (out) out->close();
  if (json) json->close();
  std::printf("%lld\n", read_so_far);
  return 0;
}

int lines_read(const char* log, long long to_write, const char* output) {
  const int in = open(log, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0) return std::perror(log), 1;
  const int out = output != nullptr ? open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  if (output != nullptr && out < 0) return std::perror(output), 1;
  const std::vector<char> filler(InStep::kPiece, 'x');
  std::vector<char> block(tsc::kLargeReadBuffer);
  InStep step(st.st_size, to_write);
  long long lines = 0, read_so_far = 0;
  for (ssize_t n; (n = read(in, block.data(), block.size())) > 0;) {
    for (const char* p = block.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', block.data() + n - p))) != nullptr;
         ++p) {
      ++lines;
    }
    read_so_far += n;
    if (out >= 0) {
      bool failed = false;
      step.after_reading(read_so_far, [&](std::size_t piece) {
        if (write(out, filler.data(), piece) != static_cast<ssize_t>(piece)) failed = true;
      });
      if (failed) return 1;
    }
  }
  if (out >= 0 && close(out) != 0) return 1;
  std::printf("%lld\n", lines);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "read" && argc >= 3 && argc <= 6 && argc != 5) {
      return pure_read(argv[2], argc >= 4 ? std::atoll(argv[3]) : -1,
                       argc == 6 ? std::atoll(argv[4]) : 0, argc == 6 ? argv[5] : nullptr);
    }
    if (mode == "lines" && (argc == 3 || argc == 5)) {
      return lines_read(argv[2], argc == 5 ? std::atoll(argv[3]) : 0,
                        argc == 5 ? argv[4] : nullptr);
    }
  } catch (const tsc::RunTimeStop& stop) {
    std::fprintf(stderr, "tsc-bench-floor: %s: %s\n", stop.file().c_str(), stop.text().c_str());
    return 1;
  }
  std::fprintf(stderr,
               "usage: tsc-bench-floor read LOG [BYTES [JSON_BYTES JSON_FILE]]\n"
               "       tsc-bench-floor lines LOG [BYTES OUTPUT]\n");
  return 2;
}
