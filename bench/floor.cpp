// The least a pass over the activity log can cost: reads the log in 256 KiB
// blocks, finds every LF with memchr and prints how many there are. Given a
// byte count and a file, it also writes that many bytes to the file as it
// goes, in step with the reading, as the generator writes its rows.
//   tsc-bench-floor LOG [BYTES OUTPUT]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: tsc-bench-floor LOG [BYTES OUTPUT]\n");
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0) return std::perror(argv[1]), 1;
  long long to_write = argc == 4 ? std::atoll(argv[2]) : 0;
  int out = argc == 4 ? open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  if (argc == 4 && out < 0) return std::perror(argv[3]), 1;

  std::vector<char> block(256 * 1024), row_bytes(64 * 1024, 'x');
  long long lines = 0, read_so_far = 0, written = 0;
  for (ssize_t n; (n = read(in, block.data(), block.size())) > 0;) {
    for (const char* p = block.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', block.data() + n - p))) != nullptr;
         ++p) {
      ++lines;
    }
    read_so_far += n;
    // The share of the output that belongs to the log read so far.
    long long due = st.st_size > 0 ? to_write * read_so_far / st.st_size : to_write;
    while (written < due) {
      long long chunk =
          std::min<long long>(due - written, static_cast<long long>(row_bytes.size()));
      if (write(out, row_bytes.data(), static_cast<size_t>(chunk)) != chunk) return 1;
      written += chunk;
    }
  }
  if (out >= 0 && close(out) != 0) return 1;
  std::printf("%lld\n", lines);
  return 0;
}
