#pragma once
// Starting a program and leaving it to run: an argument vector (never a shell string), standard
// streams on /dev/null, a session of its own, nobody waiting for it (a background thread reaps
// it). Used for programs the user asked to open, such as a test browser.
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace pelnor::platform {

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // argv[0] is the program's path, run as given. The error is the system's text ("No such file
  // or directory") when the program could not be started.
  virtual base::Status start_detached(const std::vector<std::string>& argv) = 0;
};

std::shared_ptr<ProcessRunner> system_process_runner();

}  // namespace pelnor::platform
