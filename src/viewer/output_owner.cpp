/*
 * Passes file work to the root rule and gathers each distinct refusal in one process-wide list.
 */
#include "viewer/output_owner.h"

#include <algorithm>

#include "shared/root_run.h"

namespace tsc::viewer {
namespace {

std::vector<std::string>& refusals() {
  // Built on first use; references to it stay valid and see later refusals.
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace

bool as_output_owner(const std::string& path, const std::function<void()>& work) {
  std::string refusal;
  if (as_owner_of("tsc-doc", path, work, refusal)) return true;
  std::vector<std::string>& lines = refusals();
  // A printer's status check and run start can both be refused for one path.
  if (std::find(lines.begin(), lines.end(), refusal) == lines.end()) lines.push_back(refusal);
  return false;
}

const std::vector<std::string>& output_refusals() {
  return refusals();
}

}  // namespace tsc::viewer
