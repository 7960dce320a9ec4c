#include "host/debian_tree.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace tsc::test {
namespace {

namespace fs = std::filesystem;

// systemd to boot, with the system bus a host has from systemd's own
// recommends (through it a user who is not root asks systemd about its units:
// tsc-post --check --unit), sudo and runuser (util-linux) for the sysop's
// commands, inotify-tools for the watcher without systemd, and the libraries
// the programs link beyond the C++ runtime (tsc-notify's libcurl among them).
const std::vector<std::string> kPackages = {"systemd",       "systemd-sysv", "dbus",    "sudo",
                                            "inotify-tools", "libncursesw6", "libcurl4"};

// The host's release, so that programs built here run there.
std::string host_release() {
  std::istringstream in(read_file("/etc/os-release"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("VERSION_CODENAME=")) return line.substr(17);
  }
  return "bookworm";
}

std::string key_of(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  std::ostringstream hex;
  hex << std::hex << hash;
  return hex.str();
}

// The last lines of a program's output, on one line.
std::string last_lines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) lines.push_back(line);
  }
  std::string out;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    out += (out.empty() ? "" : " | ") + lines[i];
  }
  return out;
}

}  // namespace

std::string container_work_dir() {
  return std::string(TSC_BUILD_DIR) + "/container";
}

DebianBase debian_base() {
  const std::string release = host_release();
  std::string packages;
  for (const std::string& p : kPackages) packages += (packages.empty() ? "" : ",") + p;
  const std::string recipe = release + " minbase " + packages;
  const std::string dir = container_work_dir();
  fs::create_directories(dir);
  const std::string archive = dir + "/base-" + key_of(recipe) + ".tar";

  // The lock is held while the archive is made, and it goes with the
  // process if that is killed: a half-made archive never has its final name.
  const int lock = ::open((dir + "/base.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) return {"", "cannot lock " + dir + "/base.lock"};
  DebianBase base;
  if (fs::exists(archive)) {
    base.archive = archive;
  } else {
    const std::string partial = archive + ".partial";
    fs::remove(partial);
    RunOptions options;
    options.timeout_seconds = 600;
    RunResult made = run_program(
        find_on_path("mmdebstrap"),
        {"--variant=minbase", "--include=" + packages, "--aptopt=APT::Install-Recommends \"false\"",
         "--format=tar", release, partial},
        options);
    if (made.exit_code == 0) {
      fs::rename(partial, archive);
      base.archive = archive;
      // Archives of other package lists are no longer wanted.
      for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("base-") && entry.path() != archive) fs::remove(entry.path());
      }
    } else {
      fs::remove(partial);
      base.problem = "mmdebstrap " + release + " failed (exit " + std::to_string(made.exit_code) +
                     "): " + last_lines(made.err, 3);
    }
  }
  ::close(lock);
  return base;
}

}  // namespace tsc::test
