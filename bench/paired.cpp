// Times two commands against each other in pairs taken back to back, the
// order turned round from one pair to the next, and prints the median time
// of each and the ratio A/B over the pairs (min, median, max):
//   tsc-bench-paired PAIRS REPEAT OUTPUT -- A [ARGS...] -- B [ARGS...]
// Each side of a pair is REPEAT runs one after another, so that commands of
// a millisecond or two are timed over many runs. Standard input is
// /dev/null and standard output goes to OUTPUT (not /dev/null: grep stops at
// its first match when it sees its output go there), opened once and
// written over by every run from its start: emptying it before each run would
// charge the run that wrote more for the file system's work. One run of each comes
// first, untimed, so that both find the page cache warm.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int g_output = -1;

// Runs the command to its end; false when it could not run or did not exit 0.
bool run_once(char** command) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    if (null_in < 0 || lseek(g_output, 0, SEEK_SET) != 0) _exit(126);
    dup2(null_in, 0);
    dup2(g_output, 1);
    execvp(command[0], command);
    std::perror(command[0]);
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds for `repeat` runs; exits the program when a run fails.
double timed(char** command, int repeat) {
  // What the runs before left to write out is written first, untimed, so that
  // no run pays for another's output: a run that writes 230 MB would
  // otherwise slow the next one down by a varying amount.
  ::sync();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeat; ++i) {
    if (!run_once(command)) {
      std::fprintf(stderr, "tsc-bench-paired: %s failed\n", command[0]);
      std::exit(1);
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeat;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The two commands, each after its "--", as null-ended argument lists.
  std::vector<char*> a, b;
  std::vector<char*>* filling = nullptr;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0 && filling != &b) {
      filling = filling == nullptr ? &a : &b;
    } else if (filling != nullptr) {
      filling->push_back(argv[i]);
    }
  }
  int pairs = argc > 1 ? std::atoi(argv[1]) : 0;
  int repeat = argc > 2 ? std::atoi(argv[2]) : 0;
  if (argc < 4 || pairs < 1 || repeat < 1 || a.empty() || b.empty()) {
    std::fprintf(stderr,
                 "usage: tsc-bench-paired PAIRS REPEAT OUTPUT -- A [ARGS...] -- B [ARGS...]\n");
    return 2;
  }
  g_output = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (g_output < 0) {
    std::perror(argv[3]);
    return 1;
  }
  a.push_back(nullptr);
  b.push_back(nullptr);

  timed(a.data(), 1);
  timed(b.data(), 1);
  std::vector<double> a_times, b_times, ratios;
  for (int i = 0; i < pairs; ++i) {
    double ta, tb;
    if (i % 2 == 0) {
      ta = timed(a.data(), repeat);
      tb = timed(b.data(), repeat);
    } else {
      tb = timed(b.data(), repeat);
      ta = timed(a.data(), repeat);
    }
    a_times.push_back(ta);
    b_times.push_back(tb);
    ratios.push_back(ta / tb);
  }
  std::printf("%.6f %.6f %.3f %.3f %.3f\n", median(a_times), median(b_times),
              *std::min_element(ratios.begin(), ratios.end()), median(ratios),
              *std::max_element(ratios.begin(), ratios.end()));
  return 0;
}
