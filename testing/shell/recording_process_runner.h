#pragma once
// A process runner that starts nothing: it records every argument vector it is given and counts
// the starts; a scripted text makes the starts fail as a missing program would.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_runner.h"

namespace pelnor::testing {

class RecordingProcessRunner final : public platform::ProcessRunner {
 public:
  base::Status start_detached(const std::vector<std::string>& argv) override;
  std::vector<std::vector<std::string>> started() const;
  int start_count() const;
  // The next starts fail with `text` (nothing: they succeed again).
  void fail_with(std::optional<std::string> text);

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> started_;
  std::optional<std::string> fault_;
};

}  // namespace pelnor::testing
