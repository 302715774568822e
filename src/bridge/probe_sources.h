#pragma once
// What the Chrome and PowerPoint probes and the extension install read of the machine: the
// process table, Chrome's policy store and the process runner. The machine's own unless a test
// replaces them; Chrome's managed policy folder can be moved with HALVESTROM_CHROME_POLICY_DIR.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/chrome_policy_store.h"
#include "platform/process_runner.h"
#include "platform/processes.h"

namespace pelnor::bridge {

struct ProbeSources {
  std::shared_ptr<platform::ProcessTable> processes;
  std::shared_ptr<platform::ChromePolicyStore> chrome_policy;
  std::shared_ptr<platform::ProcessRunner> runner;
  // Changes with every replacement, so that answers kept from other sources are not reused.
  std::uint64_t generation = 0;
};

// HALVESTROM_CHROME_POLICY_DIR (trimmed) when set, else Chrome's managed policy folder.
std::filesystem::path chrome_policy_folder();

// The sources in use, every member set.
ProbeSources probe_sources();
// Replaces the sources; a null member stands for the machine's.
void probe_sources_set(ProbeSources sources);

}  // namespace pelnor::bridge
