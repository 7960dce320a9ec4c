#include "post/steps.h"

#include <cstring>

namespace tsc::post {

StepFailure::StepFailure(std::string step, std::string path, std::string reason)
    : std::runtime_error(reason),
      step_(std::move(step)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

void fail_with_errno(const std::string& step, const std::string& path, int err) {
  throw StepFailure(step, path, std::strerror(err));
}

std::string failure_line(const StepFailure& failure) {
  return "tsc-post: " + failure.step() + ": " + failure.path() + ": " + failure.reason() + "\n";
}

}  // namespace tsc::post
