#include "host/booted_container.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/debian_tree.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tsc::test {
namespace {

namespace fs = std::filesystem;

const std::string kPath = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether anything is mounted at or below path in the host's view: a tree
// with a mount in it is never removed, so that nothing beyond it goes.
bool has_mounts_below(const std::string& path) {
  std::istringstream mounts(read_file("/proc/self/mountinfo"));
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    if (point == path || point.starts_with(path + "/")) return true;
  }
  return false;
}

void remove_tree(const std::string& dir) {
  if (has_mounts_below(dir)) {
    ADD_FAILURE() << dir << " still has mounts in it; left in place";
    return;
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

// Whether a process still names the directory on its command line: the
// systemd-nspawn of a killed test, shutting its container down.
bool named_by_a_process(const std::string& dir) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (read_file("/proc/" + pid + "/cmdline").find(dir + "/") != std::string::npos) return true;
  }
  return false;
}

// Whether the process runs: it exists and has not ended (a killed process
// stays a zombie while no one collects it).
bool running(const std::string& pid) {
  std::istringstream stat(read_file("/proc/" + pid + "/stat"));
  std::string self, comm, state;
  stat >> self >> comm >> state;
  return !state.empty() && state != "Z";
}

// Trees of test processes that are gone: killed before they could clean up.
void remove_left_over_trees(const std::string& trees) {
  if (!fs::exists(trees)) return;
  for (const auto& entry : fs::directory_iterator(trees)) {
    const std::string name = entry.path().filename().string();
    if (running(name.substr(0, name.find('-')))) continue;
    if (named_by_a_process(entry.path().string())) continue;
    remove_tree(entry.path().string());
    std::error_code ignored;
    fs::remove("/run/systemd/nspawn/propagate/tsc-box-" + name, ignored);
  }
}

// The child of systemd-nspawn that runs systemd: the container's PID 1.
pid_t container_init(pid_t nspawn) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream stat(read_file("/proc/" + pid + "/stat"));
    std::string self, comm, state;
    pid_t parent = 0;
    stat >> self >> comm >> state >> parent;
    if (parent == nspawn && comm == "(systemd)") return static_cast<pid_t>(std::atol(pid.c_str()));
  }
  return -1;
}

std::string tail_of(const std::string& text, std::size_t bytes) {
  return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

}  // namespace

BootedContainer::BootedContainer(const std::string& base_archive, const std::string& prefix) {
  static std::atomic<int> made{0};
  const std::string trees = container_work_dir() + "/trees";
  remove_left_over_trees(trees);
  const std::string id = std::to_string(getpid()) + "-" + std::to_string(made++);
  dir_ = trees + "/" + id;
  tree_ = dir_ + "/tree";
  name_ = "tsc-box-" + id;
  fs::create_directories(tree_);

  RunResult unpacked = run_program("/usr/bin/tar", {"-C", tree_, "-xf", base_archive});
  if (unpacked.exit_code != 0) {
    problem_ = "tar could not unpack " + base_archive + ": " + unpacked.err;
    return;
  }
  // A host that knows its own name, as sudo expects.
  std::ofstream(tree_ + "/etc/hostname") << "board-host\n";
  std::ofstream(tree_ + "/etc/hosts") << "127.0.0.1 localhost\n127.0.1.1 board-host\n";
  // `sudo make install`: the install step of this build, into the prefix.
  RunOptions install;
  install.env = {"DESTDIR=" + tree_};
  RunResult installed =
      run_program(TSC_CMAKE, {"--install", TSC_BUILD_DIR, "--prefix", prefix}, install);
  if (installed.exit_code != 0) {
    problem_ = "cmake --install failed: " + installed.out + installed.err;
  }
}

BootedContainer::~BootedContainer() {
  power_off();
  remove_tree(dir_);
  // systemd-nspawn's own directory for the machine, should it be left.
  std::error_code ignored;
  fs::remove("/run/systemd/nspawn/propagate/" + name_, ignored);
}

Boot BootedContainer::boot() {
  const auto start = std::chrono::steady_clock::now();
  const pid_t parent = getpid();
  const std::string log = dir_ + "/console.log";
  nspawn_ = fork();
  if (nspawn_ < 0) {
    problem_ = "fork failed";
    return Boot::no_container;
  }
  if (nspawn_ == 0) {
    setpgid(0, 0);
    // The container ends with this test process, however that ends: killed
    // at once, as a shutdown could wait for a command the test left running
    // inside, and the tree is thrown away anyway.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    const std::string program = find_on_path("systemd-nspawn");
    std::vector<std::string> args = {program,
                                     "--quiet",
                                     "--directory=" + tree_,
                                     "--boot",
                                     "--machine=" + name_,
                                     "--register=no",
                                     "--keep-unit",
                                     "--private-network",
                                     "--console=read-only"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  setpgid(nspawn_, nspawn_);

  bool ended = false;
  wait_until(30, [&] {
    int status;
    if (waitpid(nspawn_, &status, WNOHANG) == nspawn_) {
      ended = true;
      return true;
    }
    init_ = container_init(nspawn_);
    return init_ > 0;
  });
  if (ended || init_ < 0) {
    if (ended) nspawn_ = -1;
    problem_ = "systemd-nspawn did not start the container's systemd: " + tail_of(console(), 600);
    return Boot::no_container;
  }
  std::string state;
  wait_until(60, [&] {
    state = run("systemctl is-system-running --wait", 60).out;
    return state == "running\n" || state == "degraded\n";
  });
  boot_seconds_ = seconds_since(start);
  if (state != "running\n" && state != "degraded\n") {
    problem_ =
        "the container's systemd did not start up (" + state + "): " + tail_of(console(), 600);
    return Boot::not_up;
  }
  return Boot::up;
}

void BootedContainer::power_off() {
  if (nspawn_ < 0) return;
  // systemd-nspawn asks the container's systemd to shut down.
  kill(nspawn_, SIGTERM);
  int status;
  if (!wait_until(30, [&] { return waitpid(nspawn_, &status, WNOHANG) == nspawn_; })) {
    kill(-nspawn_, SIGKILL);
    waitpid(nspawn_, &status, 0);
  }
  nspawn_ = -1;
  init_ = -1;
}

RunResult BootedContainer::run(const std::string& script, int timeout_seconds) {
  if (init_ < 0) return {-1, "", "the container is not running"};
  RunOptions options;
  options.timeout_seconds = timeout_seconds;
  return run_program(find_on_path("nsenter"),
                     {"--target", std::to_string(init_), "--all", "--", "/usr/bin/env", "-i", kPath,
                      "HOME=/root", "LANG=C.UTF-8", "/bin/bash", "-c", script},
                     options);
}

std::string BootedContainer::console() const {
  return read_file(dir_ + "/console.log");
}

}  // namespace tsc::test
