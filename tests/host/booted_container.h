#pragma once
// A Debian host booted with its own systemd, for the tests of what a sysop
// sets up on one: a fresh tree unpacked from the bootstrapped base, the
// project installed into it as `make install` installs it, booted with
// systemd-nspawn and driven from outside by entering its namespaces.
//
// Whatever happens to the test, the container goes with it: powered off when
// the object goes, killed with the test process if that is killed (the
// parent-death signal of systemd-nspawn, whose container dies with it), and
// its tree removed, here or by the next run that finds it left over.

#include <sys/types.h>

#include <string>

#include "support/process.h"

namespace tsc::test {

enum class Boot {
  up,            // systemd inside has started up
  no_container,  // systemd-nspawn gave up before the container's systemd ran
  not_up,        // systemd ran but did not finish starting up
};

class BootedContainer {
 public:
  // The project installed as `make install` does under `prefix`: /usr/local,
  // or /usr where the Debian package puts it.
  explicit BootedContainer(const std::string& base_archive,
                           const std::string& prefix = "/usr/local");
  ~BootedContainer();
  BootedContainer(const BootedContainer&) = delete;
  BootedContainer& operator=(const BootedContainer&) = delete;

  // Empty when the tree is ready; otherwise what went wrong making it.
  const std::string& problem() const { return problem_; }

  // Boots the tree and waits until systemd inside has started up; each boot
  // after a power_off() is a reboot of the same tree.
  Boot boot();
  void power_off();

  // Runs a bash script as root inside, with a clean environment.
  RunResult run(const std::string& script, int timeout_seconds = 60);

  // The container's network namespace, /proc/PID/ns/net, for a server of the
  // test's own on the container's 127.0.0.1.
  std::string network_namespace() const { return "/proc/" + std::to_string(init_) + "/ns/net"; }
  // The host's path of a file inside, which the host can read and write
  // while the container runs or is off.
  std::string host_path(const std::string& inside) const { return tree_ + inside; }
  // What systemd-nspawn and the container's console said, all boots.
  std::string console() const;
  // How long the last boot took, from starting systemd-nspawn to started up.
  double boot_seconds() const { return boot_seconds_; }

 private:
  std::string dir_;   // this container's: tree/ and console.log
  std::string tree_;  // the root file system
  std::string name_;  // the machine name, unique on the host
  std::string problem_;
  pid_t nspawn_ = -1;
  pid_t init_ = -1;
  double boot_seconds_ = 0;
};

}  // namespace tsc::test
