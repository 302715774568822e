/*
 * A start request becomes a spawn in a new session, and the child is detached at once, so success
 * says that the program started, not how it ended.
 */
#include "platform/process_runner.h"

#include "platform/child_process.h"

namespace pelnor::platform {
namespace {

class SystemRunner final : public ProcessRunner {
 public:
  base::Status start_detached(const std::vector<std::string>& argv) override {
    SpawnOptions options;
    options.argv = argv;
    options.new_session = true;
    auto child = spawn_process(options);
    if (!child) return base::fail(child.error());
    child->detach();
    return {};
  }
};

}  // namespace

std::shared_ptr<ProcessRunner> system_process_runner() { return std::make_shared<SystemRunner>(); }

}  // namespace pelnor::platform
