#include "testing/shell/recording_process_runner.h"

namespace pelnor::testing {

base::Status RecordingProcessRunner::start_detached(const std::vector<std::string>& argv) {
  std::lock_guard lock(mutex_);
  if (fault_) return base::fail(*fault_);
  started_.push_back(argv);
  return {};
}

std::vector<std::vector<std::string>> RecordingProcessRunner::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

int RecordingProcessRunner::start_count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(started_.size());
}

void RecordingProcessRunner::fail_with(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  fault_ = std::move(text);
}

}  // namespace pelnor::testing
