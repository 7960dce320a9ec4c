#include "post/call_marker.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "post/step_failure.h"
#include "shared/ascii_case.h"

namespace tsc::post {
namespace {

std::vector<std::string> marker_entries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) fail_with_errno("find the call mark", dir, errno);
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (equal_ignoring_case(e->d_name, kMarkerName)) names.emplace_back(e->d_name);
  }
  closedir(d);
  return names;
}

}  // namespace

bool marker_present(const std::string& dir) {
  return !marker_entries(dir).empty();
}

bool take_marker(const std::string& dir) {
  bool taken = false;
  for (const std::string& name : marker_entries(dir)) {
    const std::string path = dir + "/" + name;
    if (::unlink(path.c_str()) == 0) {
      taken = true;
    } else if (errno != ENOENT) {
      fail_with_errno("remove the call mark", path, errno);
    }
  }
  return taken;
}

}  // namespace tsc::post
